// Test and benchmark driver: loads a PDF, sets the three view settings and
// saves it, as the tool does for one file.
//   pdf_view_settings <input> <output> <mode> <layout> <direction>
// Exit status: 0 done, 1 load failed, 2 edit failed (the file refused: also a
// signature that the save's pass over the file finds), 3 save failed, 4
// usage; on a failure the editor's reason goes to standard error.

#include <cstdio>
#include <cstdlib>

#include "pdf/PdfCatalogEditor.h"

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s <input> <output> <mode> <layout> <direction>\n", argv[0]);
        return 4;
    }
    TPdfCatalogEditor editor;
    // The reason of a failure goes to standard error as "<Kind>: <text>".
    const auto failed = [&](int status) {
        std::fprintf(stderr, "%s: %s\n", RefusalKindName(editor.GetRefusal().Kind), editor.GetRefusal().Text.c_str());
        return status;
    };
    if (!editor.LoadFromFile(UnicodeString::FromUtf8(argv[1]))) return failed(1);
    const auto code = [&](int i) { return static_cast<uint32_t>(std::strtoul(argv[i], nullptr, 10)); };
    if (!editor.ApplyViewSettings(static_cast<TViewPageMode>(code(3)), static_cast<TViewPageLayout>(code(4)),
                                  static_cast<TViewDirection>(code(5))))
        return failed(2);
    if (editor.SaveToFile(UnicodeString::FromUtf8(argv[2]))) return 0;
    return failed(editor.GetRefusal().Kind == TPdfRefusalKind::Signed ? 2 : 3);
}
