#pragma once
// The store behind TRegistry: HKEY_CURRENT_USER as one readable UTF-8 text
// file (its form: RegistryHive.h); a name holding bytes that are not UTF-8
// (a folder's name as the file system spells it) is kept as those bytes.
//
// Its place is $SANDREL_REGISTRY_FILE, or else sandrel/registry.reg in the
// user's config folder ($XDG_CONFIG_HOME, by default ~/.config). Reading
// never changes it. A change is a read-modify-write under an exclusive lock
// on a lock file beside it (registry.reg.lock), so that programs running at
// once never lose each other's values; the new text is handed to the saver
// in force, which the layer above installs (the program's safe save: links
// followed, mode kept, a crash never leaves a half-written file).
//
// A damaged file (not a regular file, beyond TSettingsFiles::MaxSize, or
// with lines that cannot be understood, such as a key deeper than the bounds
// of RegistryHive.h) is kept aside as registry.reg.damaged (see
// SettingsFiles.h), under the lock, with a notice for the user, and what
// could be read of it is used. A file that this user may not read is no
// damage: it stays where it is, with a notice, and reads as empty. A change
// is never written over a file that was not read, nor over a damaged one
// that was not kept.

#include <functional>
#include <string>

#include "platform/RegistryHive.h"
#include "platform/SaveOutcome.h"
#include "platform/UnicodeString.h"

class TRegistryFile {
public:
    // Writes the whole new content to the file; not Saved when it could not,
    // the file then being as it was.
    using Saver = TSaveOutcome (*)(const UnicodeString& file, const std::string& bytes);

    // Where HKEY_CURRENT_USER is kept (see above); empty when no folder can be
    // told.
    static UnicodeString Location();

    // The file as it is now; an empty hive when it does not exist or may not
    // be read. A damaged file is kept aside and reported (see above), and
    // what could be read of it is answered, marked Damaged.
    static TRegistryHive Load();

    // Reads the file under the lock, lets change edit it and, when change
    // answers true, saves the result through the saver (Saved when change
    // answers false). Not Saved when there is no place or no saver, the
    // folder could not be made, the file could not be locked, or it may not
    // be written over (it may not be read, or it is damaged and could not be
    // kept aside): the reason says which, in words, or the saver's reason.
    // The file is then as it was.
    static TSaveOutcome Update(const std::function<bool(TRegistryHive&)>& change);

    // Puts saver in force (null: none, every Update fails); answers the one
    // it replaces. Thread-safe.
    static Saver SetSaver(Saver saver);
    static Saver GetSaver();
};
