#pragma once
// Number conversions and path/file routines of the run-time library, as the
// layers above rely on them. Paths are UnicodeString; the delimiter is "/".

#include <cstdint>

#include "platform/UnicodeString.h"

constexpr char16_t PathDelim = u'/';

// Strict decimal integers: an optional sign and at least one ASCII digit,
// nothing else (no blanks, no hexadecimal); out of range is an error.
// Both raise EConvertError on text they cannot convert.
int32_t StrToInt(const UnicodeString& text);
int64_t StrToInt64(const UnicodeString& text);
// The same conversions reporting failure by their result.
bool TryStrToInt(const UnicodeString& text, int32_t& value);
bool TryStrToInt64(const UnicodeString& text, int64_t& value);
// The same conversions giving a default for text they cannot convert.
int32_t StrToIntDef(const UnicodeString& text, int32_t defaultValue);
int64_t StrToInt64Def(const UnicodeString& text, int64_t defaultValue);
UnicodeString IntToStr(int64_t value);

// The first character of the user locale's decimal separator (from the C
// library's locale data for LC_NUMERIC); "." when it cannot be read.
char16_t UserLocaleDecimalSeparator();

// Folder part including the trailing delimiter; empty for a bare name.
UnicodeString ExtractFilePath(const UnicodeString& path);
// Folder part without the trailing delimiter ("/" stays "/").
UnicodeString ExtractFileDir(const UnicodeString& path);
UnicodeString ExtractFileName(const UnicodeString& path);
// Extension from the last point of the file name on; empty when none.
UnicodeString ExtractFileExt(const UnicodeString& path);
// The file name's extension replaced (or appended when it has none).
UnicodeString ChangeFileExt(const UnicodeString& path, const UnicodeString& extension);
UnicodeString IncludeTrailingPathDelimiter(const UnicodeString& path);
UnicodeString ExcludeTrailingPathDelimiter(const UnicodeString& path);

// Existence tests follow links and are false for an empty path.
bool FileExists(const UnicodeString& path);
bool DirectoryExists(const UnicodeString& path);
// Creates a folder with its missing parents; true when it exists afterwards.
bool ForceDirectories(const UnicodeString& path);
bool DeleteFile(const UnicodeString& path);
// Renames or moves a file; never replaces an existing file (false then).
bool RenameFile(const UnicodeString& from, const UnicodeString& to);
UnicodeString GetCurrentDir();

// Windows-shaped: creates a new empty file whose name begins with at most the
// first three characters of prefix in folder (the current folder when empty),
// writes its full path into buffer (zero-terminated) and returns nonzero;
// returns 0 when it cannot. unique must be 0. buffer holds at least
// length(folder) + 260 characters.
unsigned GetTempFileNameW(const char16_t* folder, const char16_t* prefix, unsigned unique, char16_t* buffer);
