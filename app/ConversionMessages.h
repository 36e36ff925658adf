#pragma once
// The texts of the boxes that the window shows about a batch: a file that
// failed (the fixed first line, the file, the reason said for a person, the
// editor's detail), a file refused for a name already taken, the one
// question before existing files are replaced, and settings that could not
// be saved (each file and why). Paths are shown as text: a byte that no
// character stands for, and a control character, show as U+FFFD.

#include <vector>

#include "app/ConversionBatch.h"
#include "app/SandrelSetting.h"
#include "pdf/PdfRefusal.h"
#include "platform/UnicodeString.h"

// The text shown for a path or an editor's detail: unpaired surrogates
// (undecodable bytes of a name) and control characters become U+FFFD.
UnicodeString DisplayText(const UnicodeString& text);

// The refusal said for a person: one sentence for its kind, in the window's
// language. Empty for no refusal.
UnicodeString RefusalReason(const TPdfRefusal& refusal);

// The editor's own detail of the refusal (the place in the file, the
// system's reason), as shown; empty when it gives none.
UnicodeString RefusalDetail(const TPdfRefusal& refusal);

// headline (the fixed failure line), the path, the reason and the detail,
// one a line; no line for a reason or a detail that is empty.
UnicodeString FailureText(const UnicodeString& headline, const UnicodeString& path, const TPdfRefusal& refusal);

// A file refused because an earlier file of its batch takes its output
// name: both sources and the output.
UnicodeString SameNameText(const TConversionJob& job);

// The one question before a batch replaces existing files: sameFolderQuestion
// as the first line when the only files replaced are the sources themselves,
// else a line that says other files are replaced; then the files, at most
// ListedFiles of them and a count of the rest. Only for a batch whose
// Replaced is not empty.
UnicodeString ReplaceQuestion(const TConversionBatch& batch, const UnicodeString& sameFolderQuestion);
constexpr int ListedFiles = 10;

// Settings files that could not be saved: each is named on a line of its
// own, its reason on the line below (none for an empty reason).
UnicodeString SettingsNotSavedText(const std::vector<TUnsavedSettingsFile>& files);
