#pragma once
// The keys and values of the registry file (RegistryFile.h) held in memory,
// and their text form:
//
//   [HKEY_CURRENT_USER\Software\Maker\Program]
//   "Folder"="/home/user/Data"
//   "Left"=dword:fffffe0c
//
// A section per key that was created or holds values (the keys along its
// path exist without sections of their own), a line per value: a text in
// double quotes (escapes \\ \" \n \r \t, \xHH for other control
// characters and \uXXXX for one UTF-16 unit) or a 32-bit number as dword:
// and its hexadecimal two's complement; "@" names a key's default value.
// Lines beginning with ";" are comments. Keys and value names compare
// without regard to ASCII letter case and keep the case they were first
// written with.
//
// The file is UTF-8, but a name or text may hold bytes that are not (a
// folder's name as the file system spells it; UnicodeString::FromFileName
// reads them as U+DC80..U+DCFF): in a quoted text they are written as those
// bytes where they read back as themselves, and as \uXXXX where they would
// spell a character together, as does any other unpaired surrogate. So every
// value name and text reads back as itself; a key name that would not (it
// has no escapes) cannot be stored.
//
// The keys form a tree, so reading and writing a key path costs time in
// proportion to its length. Key paths deeper than MaxKeyDepth, key names
// longer than MaxKeyNameLength and value names longer than
// MaxValueNameLength (the Windows registry's own limits) are not stored; in
// a file they are damage.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/UnicodeString.h"

struct TRegistryValue {
    enum class Kind { Text, Number };
    Kind Type = Kind::Text;
    UnicodeString Text;
    int32_t Number = 0;

    bool operator==(const TRegistryValue&) const = default;
};

class TRegistryHive {
public:
    // Parts of a key path, without the root; the root key itself is {}.
    using KeyPath = std::vector<UnicodeString>;

    static constexpr size_t MaxKeyDepth = 512;
    static constexpr int MaxKeyNameLength = 255;
    static constexpr int MaxValueNameLength = 16383;

    TRegistryHive();
    ~TRegistryHive();
    TRegistryHive(TRegistryHive&&) noexcept;
    TRegistryHive& operator=(TRegistryHive&&) noexcept;

    // "A\B\" and "\A\\B" are both {A, B}: empty parts are skipped.
    static KeyPath SplitPath(const UnicodeString& path);
    // Whether the key can be stored: within the bounds above, no control
    // characters in its names (a section is one line), and names that read
    // back as themselves from their bytes.
    static bool StorableKey(const KeyPath& key);
    static bool StorableValueName(const UnicodeString& name);

    // Lines that cannot be understood are skipped and make the hive Damaged;
    // a value under a section that cannot be read is skipped with it.
    static TRegistryHive Parse(std::string_view utf8);
    std::string Format() const;

    // The same keys (names as first written, and whether each is listed),
    // value names and values; Damaged is not compared.
    friend bool operator==(const TRegistryHive& a, const TRegistryHive& b);

    // True when some of the text could not be read, or MarkDamaged was called.
    bool Damaged() const { return damaged_; }
    // For a file that could not be read at all.
    void MarkDamaged() { damaged_ = true; }

    bool KeyExists(const KeyPath& key) const;
    // Creates the key and its missing parents; false, creating nothing, for a
    // key that cannot be stored.
    bool CreateKey(const KeyPath& key);
    // Null when the key or the value does not exist.
    const TRegistryValue* FindValue(const KeyPath& key, const UnicodeString& name) const;
    // Creates the key when missing; false, changing nothing, for a key or a
    // name that cannot be stored.
    bool SetValue(const KeyPath& key, const UnicodeString& name, const TRegistryValue& value);

private:
    struct Key;

    static bool SameKey(const Key& a, const Key& b);

    const Key* Find(const KeyPath& key) const;
    Key& Make(const KeyPath& key);
    bool ParseLine(std::u16string_view line, Key*& section);
    void FormatKey(const Key& key, UnicodeString& path, UnicodeString& text) const;

    std::unique_ptr<Key> root_;
    bool damaged_ = false;
};
