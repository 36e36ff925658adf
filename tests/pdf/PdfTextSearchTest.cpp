#include "pdf/PdfTextSearch.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/pdf/PdfTestSupport.h"

namespace {

int64_t HeaderLine(const std::string& bytes, const std::string& header) {
    XrefRead read(bytes);
    return PdfTextSearch::FindHeaderLine(read.File, header).value_or(-1);
}

TEST(PdfTextSearch, HeaderLinesStandAloneOnTheirLines) {
    EXPECT_EQ(HeaderLine("%PDF-1.4\n12 0 obj\n<<>>\nendobj\n12 0 obj\r<<>>", "12 0 obj"), 30) << "the last one";
    EXPECT_EQ(HeaderLine("%PDF-1.4\n12 0 obj <<>>\n", "12 0 obj"), -1) << "not alone on its line";
    EXPECT_EQ(HeaderLine("%PDF-1.4\n112 0 obj\n", "12 0 obj"), -1) << "part of a longer line";
    EXPECT_EQ(HeaderLine("12 0 obj\n", "12 0 obj"), -1) << "no line end before it";
}

// The search reads the file in windows: a header line is found wherever it
// stands across their bounds (the last of several), and text that a window
// cuts short is no header line.
TEST(PdfTextSearch, HeaderLinesAreFoundAcrossTheSearchWindows) {
    const int64_t bound = PdfLimits::ScanWindow;
    for (int64_t at = bound - 12; at <= bound + 1; ++at) {
        SCOPED_TRACE(at);
        const std::string before = "\n12 0 obj\n" + std::string(static_cast<size_t>(at - 11), 'x');
        EXPECT_EQ(HeaderLine(before + "\n12 0 obj\n<<>>\n", "12 0 obj"), at);
        EXPECT_EQ(HeaderLine(before + "\n12 0 objx\n", "12 0 obj"), 1) << "a longer line is no header line";
    }
}

TEST(PdfTextSearch, FileHeaderWithinItsBound) {
    EXPECT_EQ(PdfTextSearch::FindFileHeader(XrefRead("%PDF-1.4\n").File, 1024), 0);
    EXPECT_EQ(PdfTextSearch::FindFileHeader(XrefRead(std::string(1023, 'x') + "%PDF-1.4\n").File, 1024), 1023);
    EXPECT_EQ(PdfTextSearch::FindFileHeader(XrefRead(std::string(1024, 'x') + "%PDF-1.4\n").File, 1024), std::nullopt);
}

}  // namespace
