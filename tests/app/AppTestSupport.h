#pragma once
// Helpers of the tool's tests: dialogs that answer from a script and record
// what they were asked, small PDF files, and file access.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/SandrelDialogs.h"
#include "platform/UnicodeString.h"

namespace apptest {

// Answers every dialog from its fields and records each call.
class TFakeDialogs : public TSandrelDialogs {
public:
    struct SaveRequest {
        UnicodeString InitialDir, FileName, DefaultExt, Filter;
        bool OverwritePrompt = false;
    };
    struct FolderRequest {
        UnicodeString Start, Title, FolderLabel, OkLabel;
    };

    // The save dialog: confirmed with SaveAnswer when set, else cancelled.
    std::optional<UnicodeString> SaveAnswer;
    // The folder picker: confirmed with FolderAnswer when set, else cancelled.
    std::optional<UnicodeString> FolderAnswer;
    bool ConfirmAnswer = true;
    // Called at each information box, after it was recorded (may throw).
    std::function<void(const UnicodeString&)> OnMessage;

    std::vector<SaveRequest> SaveRequests;
    std::vector<FolderRequest> FolderRequests;
    std::vector<UnicodeString> Questions;
    std::vector<UnicodeString> Messages;
    std::vector<UnicodeString> Exceptions;
    std::vector<TCursor> Cursors;

    bool ExecuteSaveDialog(TSaveDialog& dialog, QWidget* parent) override;
    bool SelectDirectory(const UnicodeString& start, UnicodeString& folder, const UnicodeString& title,
                         const UnicodeString& folderLabel, const UnicodeString& okLabel, QWidget* parent) override;
    bool ConfirmOkCancel(const UnicodeString& text, QWidget* parent) override;
    void ShowMessage(const UnicodeString& text, QWidget* parent) override;
    void ShowException(const UnicodeString& message, QWidget* parent) override;
    void SetCursor(TCursor cursor) override;
};

// A small well-formed PDF with a classic cross-reference table.
std::string MinimalPdf();

// The lines of a box's text, split at its line breaks.
std::vector<UnicodeString> TextLines(const UnicodeString& text);

std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
UnicodeString PathText(const std::filesystem::path& path);

// A fresh temporary folder, removed with the object.
class TTempFolder {
public:
    TTempFolder();
    ~TTempFolder();
    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

}  // namespace apptest
