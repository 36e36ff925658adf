// Runs the catalog edit on arbitrary bytes. Beyond "no crash, no hang", it
// checks what the edit promises: a successful edit leaves every position
// that was valid in the input valid in the output and every object inside
// an object stream in its stream at its index, and editing the output
// again with the same settings changes nothing; with other settings the
// output converts whenever the input does. The tool's own road (from a
// file read only where the edit looks, saved through a temporary file) must
// end exactly as the edit in memory.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "pdf/PdfCatalogEditor.h"
#include "pdf/XrefReader.h"

namespace {

std::string Bytes(TPdfCatalogEditor& editor) {
    const TMemoryStream& stream = editor.GetStream();
    return {reinterpret_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size())};
}

bool HeaderAt(const std::string& file, int64_t offset, int32_t number) {
    const std::string header = std::to_string(number) + " ";
    return offset >= 0 && static_cast<size_t>(offset) < file.size() &&
           file.compare(static_cast<size_t>(offset), header.size(), header) == 0;
}

// Object number -> the object stream and index of its newest entry, for
// objects inside object streams.
using TCompressed = std::map<int32_t, std::pair<int64_t, int32_t>>;

// Where positions count from: a header "%PDF-" that starts within the
// first 1024 bytes, as readers find it.
int64_t HeaderStart(const std::string& file) {
    const size_t at = file.substr(0, 1028).find("%PDF-");
    return at == std::string::npos ? 0 : static_cast<int64_t>(at);
}

// Object number -> whether its newest in-use entry names its header line.
std::map<int32_t, bool> ValidEntries(const std::string& file, bool& readable, TCompressed& compressed) {
    TSplicedFile loaded;
    loaded.Assign(file.data(), static_cast<int64_t>(file.size()));
    loaded.SetStart(HeaderStart(file));
    TXrefIndex index;
    TXrefReader reader(loaded, index);
    const TPdfResult<int64_t> startXref = reader.ReadStartXref();
    readable = startXref && reader.ReadChain(*startXref).Outcome == TXrefReader::TChain::Read;
    std::map<int32_t, bool> valid;
    if (!readable) return valid;
    for (const TXrefEntry& entry : index.AllEntries()) {
        if (entry.Kind == TXrefEntryKind::InUse && !valid.count(entry.ObjectNumber))
            valid[entry.ObjectNumber] = HeaderAt(file, HeaderStart(file) + entry.Offset, entry.ObjectNumber);
        if (entry.Kind == TXrefEntryKind::Compressed && !compressed.count(entry.ObjectNumber))
            compressed[entry.ObjectNumber] = {entry.Offset, entry.Generation};
    }
    return valid;
}

bool Apply(TPdfCatalogEditor& editor, uint32_t settings) {
    return editor.ApplyViewSettings(static_cast<TViewPageMode>(settings % 3),
                                    static_cast<TViewPageLayout>(settings % 7),
                                    static_cast<TViewDirection>(settings % 3 == 0 ? 2 : settings % 2));
}

std::string EditOnce(const std::string& input, uint32_t settings, bool& ok, TPdfRefusalKind* why = nullptr) {
    TPdfCatalogEditor editor;
    editor.LoadFromMemory(input.data(), static_cast<int64_t>(input.size()));
    ok = Apply(editor, settings);
    // A failed edit always says why; a successful one carries no reason.
    if (ok == static_cast<bool>(editor.GetRefusal())) std::abort();
    if (why != nullptr) *why = editor.GetRefusal().Kind;
    return Bytes(editor);
}

// A folder of this process's own for the file road (under TMPDIR, which the
// fuzz script points into its working folder).
const std::filesystem::path& ScratchFolder() {
    static const auto* folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "sandrel-fuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        return new std::filesystem::path(pattern);
    }();
    return *folder;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The file road ends as the edit in memory did, and for the same reason;
// but there a signature is found by the pass that writes the file out, so
// that the save refuses what the edit in memory refused.
void CheckFileRoad(const std::string& input, uint32_t settings, bool ok, TPdfRefusalKind why,
                   const std::string& output) {
    const std::filesystem::path source = ScratchFolder() / "in.pdf";
    const std::filesystem::path target = ScratchFolder() / "out.pdf";
    std::ofstream(source, std::ios::binary | std::ios::trunc)
        .write(input.data(), static_cast<std::streamsize>(input.size()));
    TPdfCatalogEditor editor;
    if (!editor.LoadFromFile(UnicodeString::FromUtf8(source.string()))) std::abort();
    std::filesystem::remove(target);
    const bool applied = Apply(editor, settings);
    const bool saved = applied && editor.SaveToFile(UnicodeString::FromUtf8(target.string()));
    if (saved != ok || editor.GetRefusal().Kind != why) std::abort();
    if (applied && !saved && why != TPdfRefusalKind::Signed) std::abort();
    if (saved ? ReadFile(target) != output : std::filesystem::exists(target)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const uint32_t settings = static_cast<uint32_t>(size);
    bool ok = false;
    TPdfRefusalKind why = TPdfRefusalKind::None;
    const std::string output = EditOnce(input, settings, ok, &why);
    CheckFileRoad(input, settings, ok, why, output);
    if (!ok) {
        if (output != input) std::abort();  // a failed edit changes nothing
        return 0;
    }
    bool readableBefore = false;
    bool readableAfter = false;
    TCompressed compressedBefore;
    TCompressed compressedAfter;
    const std::map<int32_t, bool> before = ValidEntries(input, readableBefore, compressedBefore);
    const std::map<int32_t, bool> after = ValidEntries(output, readableAfter, compressedAfter);
    if (readableBefore && !readableAfter) std::abort();
    for (const auto& [number, valid] : before)
        if (valid && !(after.count(number) && after.at(number))) std::abort();
    // Objects inside object streams keep their stream and index.
    if (readableBefore && compressedBefore != compressedAfter) std::abort();

    bool again = false;
    const std::string twice = EditOnce(output, settings, again);
    if (again && twice != output) std::abort();
    // The output converts again with other settings too, as the input does.
    for (const uint32_t other : {settings + 1, settings + 4}) {
        bool otherOk = false;
        EditOnce(output, other, otherOk);
        if (!otherOk) {
            bool inputOk = false;
            EditOnce(input, other, inputOk);
            if (inputOk) std::abort();
        }
    }
    return 0;
}
