#pragma once
// Saving a file so that a failed write never damages the file already there:
// the new content goes into a uniquely named temporary file in the target's
// folder, and only a complete write is moved into the target's place, the
// previous target kept as "<name>.bak".

#include "platform/MemoryStream.h"
#include "platform/UnicodeString.h"

namespace orvik {

class TSaveByTempFile {
public:
    TSaveByTempFile();
    explicit TSaveByTempFile(const UnicodeString& prefix);
    virtual ~TSaveByTempFile();

    // Names the target and creates the temporary file (its folder too, when
    // missing). With direct the caller writes the target itself.
    bool Prepare(const UnicodeString& file, bool direct);
    // Puts the written temporary file in the target's place. False when the
    // new content did not reach the target's name; nothing is deleted then.
    bool Commit(bool makeBackup);
    // Deletes the temporary file.
    void Abort();

    static bool SaveStream(const UnicodeString& file, TMemoryStream* stream);
    // A random name of eight characters (the prefix's first four at most,
    // then random ones) plus "." and extension, not yet present in folder.
    // Throws false when the folder is missing or 1000 names are all taken.
    static UnicodeString MakeUniqueFileName(const UnicodeString& folder, const UnicodeString& prefix, bool create,
                                            const UnicodeString& extension);
    static bool GetBackFileHidden();
    static void SetBackFileHidden(bool value);

    UnicodeString Prefix;
    UnicodeString TargetFile;
    UnicodeString TempFile;

private:
    bool IsDirect() const { return !TempFile.IsEmpty() && TempFile == TargetFile; }
    bool ReplaceKeepingBackup();
    bool ReplaceWithoutBackup();
    UnicodeString MakeAsideName() const;

    static unsigned char BackFileHidden;
};

}  // namespace orvik
