// Runs the catalog edit on arbitrary bytes. Beyond "no crash, no hang", it
// checks what the edit promises: a successful edit leaves every position
// that was valid in the input valid in the output, and editing the output
// again with the same settings changes nothing.

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "pdf/PdfCatalogEditor.h"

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

// Object number -> whether its newest in-use entry names its header line.
std::map<int32_t, bool> ValidEntries(const std::string& file, bool& readable) {
    TPdfCatalogEditor reader;
    reader.LoadFromMemory(file.data(), static_cast<int64_t>(file.size()));
    const int64_t startXref = reader.ReadStartXref();
    readable = startXref > 0 && startXref < static_cast<int64_t>(file.size()) && reader.ReadXrefSection(startXref);
    std::map<int32_t, bool> valid;
    if (!readable) return valid;
    for (const TXrefEntry& entry : reader.Entries)
        if (entry.Kind == 'n' && !valid.count(entry.ObjectNumber))
            valid[entry.ObjectNumber] = HeaderAt(file, entry.Offset, entry.ObjectNumber);
    return valid;
}

std::string EditOnce(const std::string& input, uint32_t settings, bool& ok) {
    TPdfCatalogEditor editor;
    editor.LoadFromMemory(input.data(), static_cast<int64_t>(input.size()));
    ok = editor.ApplyViewSettings(static_cast<TViewPageMode>(settings % 3), static_cast<TViewPageLayout>(settings % 7),
                                  static_cast<TViewDirection>(settings % 3 == 0 ? 2 : settings % 2));
    return Bytes(editor);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const uint32_t settings = static_cast<uint32_t>(size);
    bool ok = false;
    const std::string output = EditOnce(input, settings, ok);
    if (!ok) {
        if (output != input) std::abort();  // a failed edit changes nothing
        return 0;
    }
    bool readableBefore = false;
    bool readableAfter = false;
    const std::map<int32_t, bool> before = ValidEntries(input, readableBefore);
    const std::map<int32_t, bool> after = ValidEntries(output, readableAfter);
    if (readableBefore && !readableAfter) std::abort();
    for (const auto& [number, valid] : before)
        if (valid && !(after.count(number) && after.at(number))) std::abort();

    bool again = false;
    const std::string twice = EditOnce(output, settings, again);
    if (again && twice != output) std::abort();
    return 0;
}
