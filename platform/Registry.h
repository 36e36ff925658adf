#pragma once
// The per-user registry of the run-time library (TRegistry) over our own
// store: HKEY_CURRENT_USER is one text file (see RegistryFile.h). Keys and
// value names compare without regard to ASCII letter case and keep the case
// they were created with. Values are text or signed 32-bit numbers.
//
// The file is read once each time a key is opened; reads answer from what
// was read then, with this object's own writes on top. Written values are
// kept until the key is closed (CloseKey, SetRootKey or the object's end)
// and then written in one change of the file, in which only the values this
// object wrote replace those of the file as it is then: values that another
// program wrote meanwhile stay, and a group of values written together (a
// window's placement) is always stored whole. Creating a key is written at
// once.

#include <cstdint>
#include <map>
#include <utility>

#include "platform/Exceptions.h"
#include "platform/RegistryHive.h"
#include "platform/SaveOutcome.h"

using HKEY = uintptr_t;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;

// Access rights, as far as this registry checks them: reading values needs
// KEY_QUERY_VALUE, writing values needs KEY_SET_VALUE. Creating keys is
// always allowed, as it is through the predefined root key.
constexpr unsigned KEY_QUERY_VALUE = 0x0001;
constexpr unsigned KEY_SET_VALUE = 0x0002;
constexpr unsigned KEY_CREATE_SUB_KEY = 0x0004;
constexpr unsigned KEY_READ = 0x20019;
constexpr unsigned KEY_WRITE = 0x20006;
constexpr unsigned KEY_ALL_ACCESS = 0xF003F;

// A value that is missing where it must exist, has the wrong type, cannot be
// written, or an operation without an open key.
class ERegistryException : public Exception {
public:
    using Exception::Exception;
};

class TRegistry {
public:
    explicit TRegistry(unsigned access = KEY_ALL_ACCESS);
    // Closes the key (its written values are saved; a failure then goes
    // unreported).
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    // Changing the root closes the current key. Only HKEY_CURRENT_USER holds
    // keys; OpenKey under any other root answers false.
    HKEY RootKey() const { return root_; }
    void SetRootKey(HKEY root);

    // A path beginning with "\" is taken from the root key, any other from the
    // current key (or the root when none is open); empty parts are skipped,
    // so "\A\" is the key A. With canCreate the missing keys along the path
    // are created, and saved at once. Answers whether the key is open
    // afterwards; a key that cannot be created or stored answers false, and
    // the key open before stays open. Values written and not yet saved are
    // kept across the move.
    bool OpenKey(const UnicodeString& key, bool canCreate);
    // OpenKey, answering why the key is not open: Saved exactly when it is
    // open afterwards, else a key that cannot be stored or does not exist,
    // in words, or why its creation could not be saved
    // (TRegistryFile::Update).
    TSaveOutcome OpenKeyChecked(const UnicodeString& key, bool canCreate);
    // Saves the values written since the last close in one change of the
    // file, then closes the key. False when they could not be saved (they
    // are then dropped); true when there was nothing to save.
    bool CloseKey();
    // CloseKey, answering why the values could not be saved
    // (TRegistryFile::Update).
    TSaveOutcome CloseKeyChecked();
    bool HasCurrentKey() const { return open_; }
    // The open key's path from the root, parts joined by "\".
    UnicodeString CurrentPath() const;

    bool ValueExists(const UnicodeString& name) const;
    // A value that is missing or cannot be read (no open key, no right to
    // read) is the empty text; a number raises.
    UnicodeString ReadString(const UnicodeString& name) const;
    // A missing value or a text raises.
    int32_t ReadInteger(const UnicodeString& name) const;
    // ReadInteger, true when not zero.
    bool ReadBool(const UnicodeString& name) const;

    // Kept until the key is closed. Raises ERegistryException without an open
    // key or the right to write, and for a name longer than
    // TRegistryHive::MaxValueNameLength.
    void WriteString(const UnicodeString& name, const UnicodeString& value);
    void WriteInteger(const UnicodeString& name, int32_t value);
    // Stored as the number 1 or 0.
    void WriteBool(const UnicodeString& name, bool value);

private:
    struct PendingValue {
        TRegistryHive::KeyPath Key;
        UnicodeString Name;
        TRegistryValue Value;
    };

    void RequireOpenKey(unsigned right, const UnicodeString& name) const;
    const TRegistryValue* Find(const UnicodeString& name) const;
    void WriteValue(const UnicodeString& name, const TRegistryValue& value);

    unsigned access_;
    HKEY root_ = HKEY_CURRENT_USER;
    bool open_ = false;
    TRegistryHive::KeyPath key_;
    // The file as read when the key was opened, with pending_ applied.
    TRegistryHive hive_;
    // The values written since the last close, by folded key path and name:
    // a value written twice is saved once, with its last value.
    std::map<std::pair<UnicodeString, UnicodeString>, PendingValue> pending_;
};
