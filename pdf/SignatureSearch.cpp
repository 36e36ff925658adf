#include "pdf/SignatureSearch.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "pdf/ObjectStream.h"
#include "pdf/PdfLexer.h"
#include "pdf/StreamDecoding.h"

namespace {

constexpr std::string_view kSignatureName = "ByteRange";
// The bytes before a window's end where a name may start that the window
// cuts short.
constexpr int64_t kCarry = LongestNameToken(kSignatureName) - 1;
// The data of object streams held at once while it is gathered: overlapping
// streams of a crafted file could otherwise ask for any amount.
constexpr int64_t kLargestGathered = 2 * TObjectStream::LargestData;

std::string_view View(const uint8_t* bytes, int64_t size) {
    return {reinterpret_cast<const char*>(bytes), static_cast<size_t>(size)};
}

}  // namespace

TSignatureSearch::TSignatureSearch(int64_t start, std::vector<TStreamData> streams, bool hasForm)
    : Start(start), HasForm(hasForm), Streams(std::move(streams)) {
    std::stable_sort(Streams.begin(), Streams.end(),
                     [](const TStreamData& a, const TStreamData& b) { return a.DataPosition < b.DataPosition; });
    for (const TStreamData& stream : Streams)
        if (!stream.Failure.empty()) NoteUndecodable(stream, stream.Failure);
}

void TSignatureSearch::Inspect(int64_t position, const uint8_t* bytes, int64_t size, bool last) {
    if (Found()) return;
    // The bytes before the header are no part of the document.
    if (position < Start) {
        const int64_t before = std::min(size, Start - position);
        position += before;
        bytes += before;
        size -= before;
    }
    if (size <= 0 && !last) return;
    SearchBytes(position, bytes, size, last);
    if (!Found()) GatherStreams(position, bytes, size);
}

void TSignatureSearch::SearchBytes(int64_t position, const uint8_t* bytes, int64_t size, bool last) {
    const auto found = [&](int64_t at) {
        Signature = TPdfRefusal::At(TPdfRefusalKind::Signed, {"/ByteRange", std::nullopt, at - Start},
                                    "the file carries a signature");
    };
    // A name that starts in the window before and ends in this one: found
    // in the last bytes before joined to enough of these.
    if (!Carry.empty()) {
        const int64_t joined = std::min(size, kCarry + 1);
        const std::string boundary = Carry + std::string(View(bytes, joined));
        const bool more = !(last && joined == size);
        const std::optional<size_t> at = FindNameToken(boundary, kSignatureName, more);
        if (at && *at < Carry.size())
            return found(position - static_cast<int64_t>(Carry.size()) + static_cast<int64_t>(*at));
    }
    if (const std::optional<size_t> at = FindNameToken(View(bytes, size), kSignatureName, !last))
        return found(position + static_cast<int64_t>(*at));
    // The last bytes seen, which may be this whole window and some before.
    if (size >= kCarry) {
        Carry.assign(View(bytes + size - kCarry, kCarry));
    } else {
        Carry.append(View(bytes, size));
        if (static_cast<int64_t>(Carry.size()) > kCarry) Carry.erase(0, Carry.size() - kCarry);
    }
}

void TSignatureSearch::GatherStreams(int64_t position, const uint8_t* bytes, int64_t size) {
    const int64_t end = position + size;
    // Streams whose data starts before this window ends join the gathering.
    for (; NextStream < Streams.size() && Streams[NextStream].DataPosition < end; ++NextStream) {
        const TStreamData& stream = Streams[NextStream];
        if (!stream.Failure.empty()) continue;
        if (stream.DataPosition < position || GatheredBytes + stream.DataLength > kLargestGathered) {
            NoteUndecodable(stream, "its data is more than can be held at once");
            continue;
        }
        GatheredBytes += stream.DataLength;
        Gathering.push_back({NextStream, std::string()});
    }
    for (auto gathering = Gathering.begin(); gathering != Gathering.end();) {
        const TStreamData& stream = Streams[gathering->Stream];
        const int64_t from = std::max(position, stream.DataPosition);
        const int64_t to = std::min(end, stream.DataPosition + stream.DataLength);
        if (from < to) gathering->Data.append(View(bytes + (from - position), to - from));
        if (stream.DataPosition + stream.DataLength > end) {
            ++gathering;
            continue;
        }
        SearchStream(stream, gathering->Data);
        GatheredBytes -= stream.DataLength;
        gathering = Gathering.erase(gathering);
        if (Found()) return;
    }
}

void TSignatureSearch::SearchStream(const TStreamData& stream, const std::string& data) {
    const StreamDecoding::TDecoded decoded =
        StreamDecoding::Decode(stream.Dictionary, reinterpret_cast<const uint8_t*>(data.data()),
                               static_cast<int64_t>(data.size()), TObjectStream::LargestData);
    if (!decoded.Failure.empty()) return NoteUndecodable(stream, decoded.Failure);
    const std::optional<size_t> at = FindNameToken(decoded.Bytes, kSignatureName);
    if (!at) return;
    Signature =
        TPdfRefusal::At(TPdfRefusalKind::Signed, {"object stream", stream.Number, stream.DataPosition - Start},
                        "a signature stands in the object stream, at " + std::to_string(*at) + " of its decoded data");
}

void TSignatureSearch::NoteUndecodable(const TStreamData& stream, const std::string& why) {
    // The first such stream is the one told.
    if (!HasForm || Undecodable) return;
    Undecodable =
        TPdfRefusal::At(TPdfRefusalKind::Signed, {"object stream", stream.Number, stream.DataPosition - Start},
                        "the file has a form, and the object stream cannot be decoded (" + why +
                            "), so a signature in it cannot be ruled out");
}

TPdfRefusal TSignatureSearch::Result() const {
    if (Found()) return Signature;
    if (Undecodable || !HasForm) return Undecodable;
    // Data that the file's end cut short was never searched.
    for (size_t k = 0; k < Streams.size(); ++k) {
        const bool reached = k < NextStream;
        const bool gathering =
            std::any_of(Gathering.begin(), Gathering.end(), [&](const TGathering& each) { return each.Stream == k; });
        if (reached && !gathering) continue;
        return TPdfRefusal::At(TPdfRefusalKind::Signed,
                               {"object stream", Streams[k].Number, Streams[k].DataPosition - Start},
                               "the file has a form, and the object stream's data runs past the file's end, so a "
                               "signature in it cannot be ruled out");
    }
    return {};
}
