/*
 * Wraps one iconv descriptor. Step feeds input through iconv in growing output chunks until the
 * input is consumed or an error other than a full buffer occurs. Flush writes any closing shift
 * sequence. Convert and ConvertReplacing reset the state, drive Step and flush. Convert raises at
 * the first bad sequence with its byte offset, while ConvertReplacing skips each unconvertible
 * UTF-16LE character and converts the substitute in its place.
 */
#include "platform/IconvConverter.h"

#include <cerrno>

#include "platform/TextEncoding.h"

namespace {

constexpr size_t kChunk = 4096;

bool IsHighSurrogate(unsigned unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(unsigned unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

unsigned UnitAt(std::string_view utf16le, size_t offset) {
    const unsigned low = static_cast<unsigned char>(utf16le[offset]);
    const unsigned high = static_cast<unsigned char>(utf16le[offset + 1]);
    return low | (high << 8);
}

// Bytes that one UTF-16 character takes at the start of the input: 4 for a
// surrogate pair, else 2 (also for an unpaired surrogate).
size_t CharacterBytes(std::string_view utf16le) {
    // Fewer than 2 bytes left answers that count, so the skip never runs past the end of the
    // input.
    if (utf16le.size() >= 4 && IsHighSurrogate(UnitAt(utf16le, 0)) && IsLowSurrogate(UnitAt(utf16le, 2))) return 4;
    return utf16le.size() >= 2 ? 2 : utf16le.size();
}

}  // namespace

TIconvConverter::TIconvConverter(const char* toCharset, const char* fromCharset)
    : handle_(iconv_open(toCharset, fromCharset)), from_(fromCharset), to_(toCharset) {
    // iconv_open reports an unsupported pair with (iconv_t)-1, not with null.
    if (handle_ == reinterpret_cast<iconv_t>(-1))
        throw EEncodingError(
            UnicodeString::FromUtf8(std::string("no conversion from ") + fromCharset + " to " + toCharset));
}

TIconvConverter::~TIconvConverter() { iconv_close(handle_); }

// Null buffers return the descriptor to its initial shift state, so an earlier conversion's state
// does not carry over.
void TIconvConverter::Reset() { iconv(handle_, nullptr, nullptr, nullptr, nullptr); }

int TIconvConverter::Step(std::string_view& input, std::string& out) {
    while (!input.empty()) {
        const size_t used = out.size();
        // Room for a chunk plus twice the remaining input; another round grows it again when E2BIG
        // comes back.
        out.resize(used + kChunk + input.size() * 2);
        char* in = const_cast<char*>(input.data());
        size_t inLeft = input.size();
        char* target = out.data() + used;
        size_t outLeft = out.size() - used;
        const size_t result = iconv(handle_, &in, &inLeft, &target, &outLeft);
        const int error = result == static_cast<size_t>(-1) ? errno : 0;
        // Shrinking to what iconv wrote and dropping what it consumed leaves input starting at the
        // offending bytes on error.
        out.resize(out.size() - outLeft);
        input.remove_prefix(input.size() - inLeft);
        // E2BIG only means the output filled and the loop goes on; any other error is returned.
        if (error != 0 && error != E2BIG) return error;
    }
    return 0;
}

void TIconvConverter::Flush(std::string& out) {
    const size_t used = out.size();
    out.resize(used + kChunk);
    char* target = out.data() + used;
    size_t outLeft = kChunk;
    // Null input asks iconv to emit the reset sequence of a stateful target encoding.
    iconv(handle_, nullptr, nullptr, &target, &outLeft);
    out.resize(out.size() - outLeft);
}

std::string TIconvConverter::Convert(std::string_view input) {
    Reset();
    std::string out;
    const size_t total = input.size();
    // total minus what is left is the offset reached: with 10 input bytes and 4 left, byte 6 is
    // reported.
    if (Step(input, out) != 0) {
        throw EEncodingError(UnicodeString::FromUtf8("invalid " + std::string(from_) + " sequence at byte " +
                                                     std::to_string(total - input.size())));
    }
    Flush(out);
    return out;
}

std::string TIconvConverter::ConvertReplacing(std::string_view utf16le, char16_t substitute) {
    // The substitute as little-endian bytes, matching the UTF-16LE input.
    const char substituteBytes[2] = {static_cast<char>(substitute & 0xFF), static_cast<char>(substitute >> 8)};
    Reset();
    std::string out;
    while (Step(utf16le, out) != 0) {
        // The character at the front cannot be converted: skip it whole.
        utf16le.remove_prefix(CharacterBytes(utf16le));
        std::string_view replacement(substituteBytes, 2);
        // The substitute's own result is not checked, so a substitute the target cannot take is
        // dropped.
        Step(replacement, out);
    }
    Flush(out);
    return out;
}
