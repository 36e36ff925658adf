#pragma once
// A program's store of named values under the current user's profile: open
// it on the program's key for reading or writing, optionally move to a
// section below that key, read and write text, integer and bool values, and
// close it. A store has at most one open key at a time.

#include <cstdint>

#include "platform/SaveOutcome.h"
#include "platform/UnicodeString.h"

namespace orvik {

class TProgramCache {
public:
    virtual bool OpenForRead(const UnicodeString& key) = 0;
    virtual bool OpenForWrite(const UnicodeString& key) = 0;
    virtual ~TProgramCache() = default;
    virtual bool OpenSection(const UnicodeString& name) = 0;
    virtual UnicodeString ReadString(const UnicodeString& name, const UnicodeString& defaultValue) = 0;
    virtual int32_t ReadInteger(const UnicodeString& name, int32_t defaultValue) = 0;
    virtual bool ReadBool(const UnicodeString& name, bool defaultValue) = 0;
    virtual bool WriteString(const UnicodeString& name, const UnicodeString& value) = 0;
    virtual bool WriteInteger(const UnicodeString& name, int32_t value) = 0;
    virtual bool WriteBool(const UnicodeString& name, bool value) = 0;
    virtual bool Close() = 0;
    // OpenForWrite and Close, answering why they failed: Saved exactly when
    // they answer true, the reason otherwise (for a person).
    virtual TSaveOutcome OpenForWriteChecked(const UnicodeString& key) = 0;
    virtual TSaveOutcome CloseChecked() = 0;

    // "\" and the key of the last open; empty until the first.
    UnicodeString KeyPath;
};

}  // namespace orvik
