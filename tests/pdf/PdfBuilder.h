#pragma once
// Writes small classic PDFs for the editor's tests: objects with their
// offsets remembered, cross-reference sections with correct entries (one
// subsection per run of consecutive numbers), trailers and updates.

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

class PdfBuilder {
public:
    explicit PdfBuilder(std::string eol = "\n") : eol_(std::move(eol)) { text_ = "%PDF-1.4" + eol_; }

    PdfBuilder& Object(int number, const std::string& body) {
        offsets_[number] = static_cast<long>(text_.size());
        text_ += std::to_string(number) + " 0 obj" + eol_ + body + eol_ + "endobj" + eol_;
        return *this;
    }
    // An object written as given, header included.
    PdfBuilder& ObjectText(int number, const std::string& headerAndBody) {
        offsets_[number] = static_cast<long>(text_.size());
        text_ += headerAndBody + eol_ + "endobj" + eol_;
        return *this;
    }
    // Lists object number at offset without writing it: an entry that
    // points wherever the test puts it.
    PdfBuilder& Listed(int number, long offset) {
        offsets_[number] = offset;
        return *this;
    }
    PdfBuilder& Raw(const std::string& bytes) {
        text_ += bytes;
        return *this;
    }
    // A section listing the given objects (0 as the free list head), with
    // trailer entries; /Prev is added when an earlier section exists.
    PdfBuilder& Section(std::vector<int> numbers, const std::string& trailer) {
        std::sort(numbers.begin(), numbers.end());
        const long at = static_cast<long>(text_.size());
        text_ += "xref" + eol_;
        for (size_t i = 0; i < numbers.size();) {
            size_t j = i;
            while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
            text_ += std::to_string(numbers[i]) + " " + std::to_string(j - i + 1) + eol_;
            for (size_t k = i; k <= j; ++k) text_ += Entry(numbers[k]);
            i = j + 1;
        }
        std::string dictionary =
            "<</Size " + std::to_string(offsets_.empty() ? 1 : offsets_.rbegin()->first + 1) + trailer;
        if (lastSection_ >= 0) dictionary += "/Prev " + std::to_string(lastSection_);
        text_ += "trailer" + eol_ + dictionary + ">>" + eol_;
        lastSection_ = at;
        return *this;
    }
    // Ends a revision with its own startxref and end-of-file marker.
    PdfBuilder& Revision(const std::string& startXref = "") {
        const std::string value = startXref.empty() ? std::to_string(lastSection_) : startXref;
        text_ += "startxref" + eol_ + value + eol_ + "%%EOF" + eol_;
        return *this;
    }
    std::string Finish() const {
        return text_ + "startxref" + eol_ + std::to_string(lastSection_) + eol_ + "%%EOF" + eol_;
    }
    long OffsetOf(int number) const { return offsets_.at(number); }
    long Size() const { return static_cast<long>(text_.size()); }

private:
    std::string Entry(int number) const {
        char line[32];
        // Entries are 20 bytes whatever the file's line ends.
        const char* end = eol_ == "\r\n" ? "\r\n" : eol_ == "\r" ? " \r" : " \n";
        if (number == 0)
            std::snprintf(line, sizeof line, "%010d %05d f%s", 0, 65535, end);
        else
            std::snprintf(line, sizeof line, "%010ld %05d n%s", offsets_.at(number), 0, end);
        return line;
    }

    std::string eol_;
    std::string text_;
    std::map<int, long> offsets_;
    long lastSection_ = -1;
};
