#pragma once
// The store behind TRegistry: HKEY_CURRENT_USER as one readable text file.
//
//   [HKEY_CURRENT_USER\Software\Maker\Program]
//   "Folder"="/home/user/Data"
//   "Left"=dword:fffffe0c
//
// A section per key (every key, parents included), a line per value: a text
// in double quotes (escapes \\ \" \n \r \t and \xHH for other control
// characters) or a 32-bit number as dword: and its hexadecimal two's
// complement; "@" names a key's default value. Lines beginning with ";" are
// comments.
//
// The file is UTF-8, but for names holding bytes that are not (a folder's
// name as the file system spells it), which are kept as those bytes. Its
// place is $SANDREL_REGISTRY_FILE, or else
// sandrel/registry.reg in the user's config folder ($XDG_CONFIG_HOME, by
// default ~/.config). Reading never changes it. Every change is a
// read-modify-write under an exclusive lock on a lock file beside it, saved
// through a temporary file that is synced and renamed over the file, so that
// programs running at once never lose each other's values and a crash never
// leaves a half-written file. Lines that cannot be parsed read as missing;
// the first change after such damage keeps the damaged file beside it as
// registry.reg.damaged (or .damaged-2, ...) before replacing it.

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "platform/UnicodeString.h"

struct TRegistryValue {
    enum class Kind { Text, Number };
    Kind Type = Kind::Text;
    UnicodeString Text;
    int32_t Number = 0;
};

// The keys and values of the file, held in memory.
class TRegistryHive {
public:
    // Parts of a key path, without the root; the root key itself is {}.
    using KeyPath = std::vector<UnicodeString>;

    // "A\B\" and "\A\\B" are both {A, B}: empty parts are skipped.
    static KeyPath SplitPath(const UnicodeString& path);

    static TRegistryHive Parse(const std::string& utf8);
    std::string Format() const;

    // True when some line of the parsed text could not be understood.
    bool Damaged() const { return damaged_; }

    bool KeyExists(const KeyPath& key) const;
    // Creates the key and its missing parents.
    void CreateKey(const KeyPath& key);
    // Null when the key or the value does not exist.
    const TRegistryValue* FindValue(const KeyPath& key, const UnicodeString& name) const;
    // Creates the key when missing.
    void SetValue(const KeyPath& key, const UnicodeString& name, const TRegistryValue& value);

private:
    struct Key {
        KeyPath Path;
        // Folded name -> name as written and value.
        std::map<UnicodeString, std::pair<UnicodeString, TRegistryValue>> Values;
    };

    static UnicodeString Fold(const KeyPath& key);
    bool ParseLine(const UnicodeString& line, Key*& section);

    std::map<UnicodeString, Key> keys_;  // by folded path
    bool damaged_ = false;
};

class TRegistryFile {
public:
    // Where HKEY_CURRENT_USER is kept (see above); empty when no folder can be
    // told.
    static UnicodeString Location();

    // The file as it is now; an empty hive when it does not exist or cannot
    // be read.
    static TRegistryHive Load();

    // Reads the file under the lock, lets change edit it and, when change
    // answers true, saves the result. False when the file could not be
    // locked, backed up or written; the file is then as it was.
    static bool Update(const std::function<bool(TRegistryHive&)>& change);

    // Runs hook in every later Update between writing the new content and
    // putting it in place (tests stop a process there); empty removes it.
    static void SetBeforeReplaceHook(std::function<void()> hook);
};
