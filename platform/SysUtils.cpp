/*
 * Implements the run-time library's number parsing and path helpers over 1-based UnicodeString
 * indexing, and its file routines over the file layer. All the integer conversions run through
 * ParseDecimal with the target type's bounds; the forms differ only in how failure surfaces. The
 * path helpers locate the last delimiter with LastDelimiter, which gives 0 when there is none. The
 * file routines catch EInOutError and report it as a false or 0 result.
 */
#include "platform/SysUtils.h"

#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <limits>

#include "platform/Exceptions.h"
#include "platform/PlainFile.h"
#include "platform/SystemCalls.h"

namespace {

// Parses an optional sign and digits into a value within [lo, hi].
bool ParseDecimal(const UnicodeString& text, int64_t lo, int64_t hi, int64_t& value) {
    const int n = text.Length();
    int i = 1;
    bool negative = false;
    if (i <= n && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i > n) return false;
    // Accumulate negatively so that the type minimum fits.
    int64_t acc = 0;
    for (; i <= n; ++i) {
        const char16_t ch = text[i];
        if (ch < u'0' || ch > u'9') return false;
        const int digit = ch - u'0';
        // The loop stops before acc * 10 - digit would fall below the minimum. For
        // "-9223372036854775808", the last step takes acc from -922337203685477580 exactly to the
        // minimum.
        if (acc < (std::numeric_limits<int64_t>::min() + digit) / 10) return false;
        acc = acc * 10 - digit;
    }
    if (!negative) {
        // The minimum has no positive counterpart, so the unsigned text "9223372036854775808"
        // fails here.
        if (acc == std::numeric_limits<int64_t>::min()) return false;
        acc = -acc;
    }
    // Leading zeros pass, as in "-007".
    if (acc < lo || acc > hi) return false;
    value = acc;
    return true;
}

UnicodeString NotAnInteger(const UnicodeString& text) { return u"'" + text + u"' is not a valid integer value"; }

}  // namespace

bool TryStrToInt64(const UnicodeString& text, int64_t& value) {
    return ParseDecimal(text, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), value);
}

bool TryStrToInt(const UnicodeString& text, int32_t& value) {
    int64_t wide = 0;
    // The text is parsed into 64 bits against 32-bit bounds, so "2147483648" fails instead of
    // wrapping.
    if (!ParseDecimal(text, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), wide))
        return false;
    value = static_cast<int32_t>(wide);
    return true;
}

int32_t StrToInt(const UnicodeString& text) {
    int32_t value = 0;
    if (!TryStrToInt(text, value)) throw EConvertError(NotAnInteger(text));
    return value;
}

int64_t StrToInt64(const UnicodeString& text) {
    int64_t value = 0;
    if (!TryStrToInt64(text, value)) throw EConvertError(NotAnInteger(text));
    return value;
}

int32_t StrToIntDef(const UnicodeString& text, int32_t defaultValue) {
    int32_t value = 0;
    return TryStrToInt(text, value) ? value : defaultValue;
}

int64_t StrToInt64Def(const UnicodeString& text, int64_t defaultValue) {
    int64_t value = 0;
    return TryStrToInt64(text, value) ? value : defaultValue;
}

UnicodeString IntToStr(int64_t value) { return UnicodeString::FromAscii(std::to_string(value)); }

char16_t UserLocaleDecimalSeparator() {
    // The empty name selects the locale that the environment gives, for the numeric category only.
    locale_t locale = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(0));
    if (locale == static_cast<locale_t>(0)) return u'.';
    const char* radix = nl_langinfo_l(RADIXCHAR, locale);
    // The radix string belongs to locale, so it is copied before freelocale; text[1] is its first
    // character.
    const UnicodeString text = UnicodeString::FromUtf8(radix ? radix : "");
    freelocale(locale);
    return text.IsEmpty() ? u'.' : text[1];
}

// LastDelimiter gives the 1-based position of the last "/": "/a/b.txt" yields "/a/", and "b.txt"
// yields empty.
UnicodeString ExtractFilePath(const UnicodeString& path) { return path.SubString(1, path.LastDelimiter(u"/")); }

UnicodeString ExtractFileDir(const UnicodeString& path) {
    const int at = path.LastDelimiter(u"/");
    if (at == 0) return {};
    // A delimiter only at the start means the root: "/b" yields "/", while "/a/b" yields "/a".
    if (at == 1) return u"/";
    return path.SubString(1, at - 1);
}

UnicodeString ExtractFileName(const UnicodeString& path) {
    return path.SubString(path.LastDelimiter(u"/") + 1, path.Length());
}

UnicodeString ExtractFileExt(const UnicodeString& path) {
    // Searching for the last '/' or '.' keeps a point in a folder name from counting: "/a.d/b" has
    // no extension, while "/a/b.tar.gz" has ".gz".
    const int at = path.LastDelimiter(u"/.");
    if (at == 0 || path[at] != u'.') return {};
    return path.SubString(at, path.Length());
}

UnicodeString ChangeFileExt(const UnicodeString& path, const UnicodeString& extension) {
    const int at = path.LastDelimiter(u"/.");
    // For example, with ".bak", "/a/b.txt" gives "/a/b.bak", and "/a/b" also gives "/a/b.bak".
    if (at == 0 || path[at] != u'.') return path + extension;
    return path.SubString(1, at - 1) + extension;
}

UnicodeString IncludeTrailingPathDelimiter(const UnicodeString& path) {
    if (!path.IsEmpty() && path[path.Length()] == PathDelim) return path;
    return path + PathDelim;
}

UnicodeString ExcludeTrailingPathDelimiter(const UnicodeString& path) {
    // The length check above 1 keeps "/" as it is.
    if (path.Length() > 1 && path[path.Length()] == PathDelim) return path.SubString(1, path.Length() - 1);
    return path;
}

namespace {

// stat(2) through the file layer's table; false for an empty path, a text
// that names no file, or anything that cannot be reached.
bool FollowedStatus(const UnicodeString& path, struct stat& info) {
    if (path.IsEmpty()) return false;
    try {
        // Stat follows links; an EInOutError from NativePath or from the call means false.
        return SystemCalls().Stat(NativePath(path).c_str(), &info) == 0;
    } catch (const EInOutError&) {
        return false;
    }
}

}  // namespace

bool FileExists(const UnicodeString& path) {
    struct stat info {};
    return FollowedStatus(path, info) && !S_ISDIR(info.st_mode);
}

bool DirectoryExists(const UnicodeString& path) {
    struct stat info {};
    return FollowedStatus(path, info) && S_ISDIR(info.st_mode);
}

bool ForceDirectories(const UnicodeString& path) {
    const UnicodeString folder = ExcludeTrailingPathDelimiter(path);
    if (folder.IsEmpty()) return false;
    if (DirectoryExists(folder)) return true;
    const UnicodeString parent = ExtractFileDir(folder);
    // Parents are made first, recursing upward until ExtractFileDir gives empty or the same text,
    // as it does for "/".
    if (!parent.IsEmpty() && parent != folder && !ForceDirectories(parent)) return false;
    try {
        MakeFolder(folder);
        return true;
    } catch (const EInOutError&) {
        // Creation can fail because the folder already exists, for instance if it was made
        // meanwhile elsewhere; that still counts as success.
        return DirectoryExists(folder);
    }
}

bool DeleteFile(const UnicodeString& path) {
    try {
        if (path.IsEmpty()) return false;
        RemoveFile(path);
        return true;
    } catch (const EInOutError&) {
        return false;
    }
}

bool RenameFile(const UnicodeString& from, const UnicodeString& to) {
    try {
        if (from.IsEmpty() || to.IsEmpty()) return false;
        RenameWithoutReplacing(from, to);
        return true;
    } catch (const EInOutError&) {
        return false;
    }
}

UnicodeString GetCurrentDir() {
    char buffer[4096];
    // A working folder longer than the buffer makes getcwd fail, which gives empty.
    if (!getcwd(buffer, sizeof buffer)) return {};
    return UnicodeString::FromFileName(buffer);
}

unsigned GetTempFileNameW(const char16_t* folder, const char16_t* prefix, unsigned unique, char16_t* buffer) {
    // Only the form with unique = 0, which creates a new file, is carried out.
    if (unique != 0 || buffer == nullptr) return 0;
    // An empty folder means the current one; the name then stays relative so
    // that it always fits the caller's buffer.
    UnicodeString directory(folder ? folder : u"");
    if (!directory.IsEmpty()) directory = IncludeTrailingPathDelimiter(directory);
    // SubString(1, 3) keeps at most three characters; a shorter prefix stays whole.
    const UnicodeString start = UnicodeString(prefix ? prefix : u"").SubString(1, 3);
    try {
        const UnicodeString path = CreateUniqueFile(directory, start, 0666);
        // The copy includes the terminator.
        std::char_traits<char16_t>::copy(buffer, path.c_str(), static_cast<size_t>(path.Length()) + 1);
        return 1;
    } catch (const EInOutError&) {
        return 0;
    }
}
