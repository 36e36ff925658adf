#pragma once
// The store on the per-user registry (HKEY_CURRENT_USER).
//
// Reads of single integer and bool values and OpenSection let the registry's
// exception (ERegistryException) pass: an integer or bool that is missing or
// of another type raises, as does a text value read as a number or the other
// way round. A missing text reads as the empty text. Opening and writing
// never raise; they answer false. On a closed store reads answer their
// default and writes and OpenSection answer false.
//
// Writes are kept by the registry until the store is closed (Close, a new
// open, or the store's end) and then saved in one change of the registry
// file (see platform/Registry.h): a write answers false only when it is
// refused at once (no open key, no right to write, a name that cannot be
// stored); a save that fails makes Close answer false.

#include <memory>

#include "platform/Registry.h"
#include "services/ProgramCache.h"

namespace orvik {

class TWindowsProgramCache : public TProgramCache {
public:
    // The registry file is saved through the safe save from here on
    // (services/RegistrySafeSave.h).
    TWindowsProgramCache();
    ~TWindowsProgramCache() override = default;

    // Closes any open key first; a key that does not exist is not created.
    bool OpenForRead(const UnicodeString& key) override;
    // Closes any open key first; the key is created when missing.
    bool OpenForWrite(const UnicodeString& key) override;
    // Moves to KeyPath\name, created when missing (also when opened for
    // reading); the empty name is the store's own key. KeyPath stays.
    bool OpenSection(const UnicodeString& name) override;
    UnicodeString ReadString(const UnicodeString& name, const UnicodeString& defaultValue) override;
    int32_t ReadInteger(const UnicodeString& name, int32_t defaultValue) override;
    bool ReadBool(const UnicodeString& name, bool defaultValue) override;
    bool WriteString(const UnicodeString& name, const UnicodeString& value) override;
    bool WriteInteger(const UnicodeString& name, int32_t value) override;
    bool WriteBool(const UnicodeString& name, bool value) override;
    // Saves what was written since the store was opened, and closes it. True
    // but when that save failed; true also when nothing was open.
    bool Close() override;
    // Why the key could not be opened or created: a key that cannot be
    // stored, or why its creation could not be saved (the registry file
    // could not be locked, may not be written over, or the system call of
    // the save that failed).
    TSaveOutcome OpenForWriteChecked(const UnicodeString& key) override;
    // Why what was written could not be saved, as for OpenForWriteChecked.
    TSaveOutcome CloseChecked() override;

    // Owned by the store alone; null while closed.
    std::unique_ptr<TRegistry> Registry;

private:
    TSaveOutcome Open(const UnicodeString& key, unsigned access, bool create);
};

// Puts a new, closed store into store (releasing what it held); false, with
// store untouched, when the store cannot be made.
bool CreateProgramCache(std::shared_ptr<TProgramCache>& store);

}  // namespace orvik
