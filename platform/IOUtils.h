#pragma once
// TPath, TFile and TDirectory of the run-time library, as far as the layers
// above use them.

#include <cstdint>

#include "platform/UnicodeString.h"

enum TFileAttribute { faHidden = 1 };

struct TPath {
    // Joins a folder and a name with exactly one delimiter between them.
    static UnicodeString Combine(const UnicodeString& folder, const UnicodeString& name);
    // Twelve characters: eight from [0-9A-Za-z], a point, three more.
    static UnicodeString GetRandomFileName();
};

struct TFile {
    // Creates or truncates the file; raises EInOutError when it cannot.
    static void Create(const UnicodeString& path);
    // Linux has no hidden attribute (a hidden file is a dot-name), so asking
    // for [faHidden] changes nothing; as on the original platform it raises
    // EInOutError when the file does not exist.
    static void SetAttributes(const UnicodeString& path, TFileAttribute attributes);
    // Copies the file's bytes and keeps its last-write time, as the original
    // platform's copy does. Without overwrite an existing destination is an
    // error. Raises EInOutError.
    static void Copy(const UnicodeString& source, const UnicodeString& destination, bool overwrite);
    // Nanoseconds since 1970 (links followed); raises EInOutError when the
    // file cannot be reached.
    static int64_t GetLastWriteTime(const UnicodeString& path);
};
