// The editor's road (load, apply, save over the same path) for file names
// that are not UTF-8: each reaches exactly its own file and backup, and the
// name beside it that shows the same is never touched.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "pdf/PdfCatalogEditor.h"
#include "tests/common/FileNameBytes.h"
#include "tests/pdf/PdfTestSupport.h"

namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void Write(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

TEST(PdfFileNames, EachByteNameIsConvertedInPlaceBesideItsLookAlike) {
    std::string pattern = (fs::temp_directory_path() / "sandrel-pdf-names-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path root = pattern;
    const std::string document = SimpleDocument("<</Type/Catalog/Pages 2 0 R>>");
    const std::string other = document + "% the other file\n";
    for (const filenames::TByteName& name : filenames::ByteNames()) {
        SCOPED_TRACE(name.Label);
        const fs::path folder = root / ("in \xE9 " + name.Name);  // the folder's name holds the bytes too
        fs::remove_all(root);
        fs::create_directories(folder);
        Write(folder / (name.Name + ".pdf"), document);
        Write(folder / (name.Beside + ".pdf"), other);

        const UnicodeString path = UnicodeString::FromFileName((folder / (name.Name + ".pdf")).string());
        TPdfCatalogEditor editor;
        ASSERT_TRUE(editor.LoadFromFile(path)) << editor.GetRefusal().Text;
        ASSERT_TRUE(editor.ApplyViewSettings(TViewPageMode(1), TViewPageLayout(0), TViewDirection(0)));
        ASSERT_TRUE(editor.SaveToFile(path)) << editor.GetRefusal().Text;

        EXPECT_NE(Read(folder / (name.Name + ".pdf")).find("/PageMode/UseOutlines"), std::string::npos);
        EXPECT_EQ(Read(folder / (name.Name + ".bak")), document);
        EXPECT_EQ(Read(folder / (name.Beside + ".pdf")), other);
        EXPECT_FALSE(fs::exists(folder / (name.Beside + ".bak")));
    }
    fs::remove_all(root);
}

}  // namespace
