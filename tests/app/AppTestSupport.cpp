/*
 * Supplies the test helpers. TFakeDialogs records each request in its vectors before answering
 * from its scripted fields. MinimalPdf builds a three-object PDF, taking the cross-reference
 * offsets from the text as it grows, and the file helpers read and write raw bytes. TTempFolder
 * makes a folder per process and per object under the system temporary directory, and removes it
 * with all its contents.
 */
#include "AppTestSupport.h"

#include <unistd.h>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/StringList.h"

namespace apptest {

bool TFakeDialogs::ExecuteSaveDialog(TSaveDialog& dialog, QWidget*) {
    SaveRequests.push_back(
        {dialog.InitialDir, dialog.FileName, dialog.DefaultExt, dialog.Filter, dialog.OverwritePrompt});
    // A cancelled save leaves dialog.FileName as the caller set it.
    if (!SaveAnswer) return false;
    dialog.FileName = *SaveAnswer;
    return true;
}

bool TFakeDialogs::SelectDirectory(const UnicodeString& start, UnicodeString& folder, const UnicodeString& title,
                                   const UnicodeString& folderLabel, const UnicodeString& okLabel, QWidget*) {
    FolderRequests.push_back({start, title, folderLabel, okLabel});
    if (!FolderAnswer) return false;
    folder = *FolderAnswer;
    return true;
}

bool TFakeDialogs::ConfirmOkCancel(const UnicodeString& text, QWidget*) {
    Questions.push_back(text);
    return ConfirmAnswer;
}

void TFakeDialogs::ShowMessage(const UnicodeString& text, QWidget*) {
    Messages.push_back(text);
    if (OnMessage) OnMessage(text);
}

void TFakeDialogs::ShowException(const UnicodeString& message, QWidget*) { Exceptions.push_back(message); }

void TFakeDialogs::SetCursor(TCursor cursor) { Cursors.push_back(cursor); }

std::string MinimalPdf() {
    const std::vector<std::string> objects = {
        "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n",
        "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n",
        "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] >>\nendobj\n",
    };
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (const std::string& object : objects) {
        // Each offset is the byte at which its object starts; the first is 9, just after the
        // "%PDF-1.4\n" header.
        offsets.push_back(pdf.size());
        pdf += object;
    }
    const size_t xref = pdf.size();
    pdf += "xref\n0 4\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char entry[21];
        // Each entry is exactly 20 bytes: ten offset digits, a space, "00000", " n", a space and a
        // newline. The 21st byte holds snprintf's terminating null.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    // startxref gives the byte offset of the "xref" keyword, which was measured before the table
    // was appended.
    pdf += "trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

std::vector<UnicodeString> TextLines(const UnicodeString& text) {
    TStringList lines;
    lines.SetText(text);
    std::vector<UnicodeString> result;
    for (int i = 0; i < lines.Count(); ++i) result.push_back(lines[i]);
    return result;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // A missing file opens as a failed stream and reads as the empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    // Parent folders are made first, so nested names such as "2023/report.pdf" can be written
    // directly.
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

UnicodeString PathText(const std::filesystem::path& path) { return UnicodeString::FromFileName(path.string()); }

TTempFolder::TTempFolder() {
    static std::atomic<int> counter{0};
    // The process id separates concurrent test processes, and the counter separates folders within
    // one process.
    path_ = std::filesystem::temp_directory_path() /
            ("sandrel-app-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(path_);
}

TTempFolder::~TTempFolder() {
    // The error_code overload reports failures instead of throwing, so the destructor cannot
    // throw.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace apptest
