#include "platform/RegistryHive.h"

#include <cstdio>

namespace {

const std::u16string_view kRootName = u"HKEY_CURRENT_USER";

// ---- text form of names and values ----------------------------------------

bool IsHex(char16_t ch) {
    return (ch >= u'0' && ch <= u'9') || (ch >= u'a' && ch <= u'f') || (ch >= u'A' && ch <= u'F');
}

int HexValue(char16_t ch) {
    if (ch <= u'9') return ch - u'0';
    return (ch | 0x20) - u'a' + 10;
}

bool IsBlank(char16_t ch) { return ch == u' ' || ch == u'\t'; }

// Blanks and control characters, as TrimLeft and TrimRight take them.
bool IsTrimmed(char16_t ch) { return ch <= u' '; }

std::u16string_view TrimLeft(std::u16string_view text) {
    while (!text.empty() && IsTrimmed(text.front())) text.remove_prefix(1);
    return text;
}

std::u16string_view TrimRight(std::u16string_view text) {
    while (!text.empty() && IsTrimmed(text.back())) text.remove_suffix(1);
    return text;
}

// ASCII letters only, as keys and names compare.
UnicodeString Fold(std::u16string_view name) {
    std::u16string folded(name);
    for (char16_t& ch : folded)
        if (ch >= u'A' && ch <= u'Z') ch = static_cast<char16_t>(ch + (u'a' - u'A'));
    return UnicodeString(std::move(folded));
}

bool IsSurrogate(char16_t ch) { return ch >= 0xD800 && ch <= 0xDFFF; }
bool IsHighSurrogate(char16_t ch) { return ch >= 0xD800 && ch <= 0xDBFF; }
bool IsLowSurrogate(char16_t ch) { return ch >= 0xDC00 && ch <= 0xDFFF; }
bool IsEscapedByte(char16_t ch) { return ch >= 0xDC80 && ch <= 0xDCFF; }

// Whether the text reads back as itself from the bytes that the file holds
// for it: escaped bytes of a name side by side may spell a character
// (U+DCC3 U+DCA9 are the bytes C3 A9, which read back as U+00E9), and an
// unpaired surrogate that stands for no byte has no bytes at all.
bool ReadsBackAsItself(std::u16string_view text) {
    std::string bytes;
    return UnicodeString(text).ToFileName(bytes);
}

void AppendHex(UnicodeString& out, unsigned value, int digits) {
    static const char kDigits[] = "0123456789abcdef";
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4)
        out += static_cast<char16_t>(kDigits[(value >> shift) & 15]);
}

// Unpaired surrogates from at on: the length of the run.
size_t UnpairedRun(std::u16string_view text, size_t at) {
    size_t end = at;
    while (end < text.size() && IsSurrogate(text[end])) {
        if (IsHighSurrogate(text[end]) && end + 1 < text.size() && IsLowSurrogate(text[end + 1])) break;
        ++end;
    }
    return end - at;
}

// Escaped bytes of a name are written as those bytes, as the file system
// spells the name, where they read back as themselves; elsewhere, and for
// any other unpaired surrogate, as \uXXXX.
void AppendUnpaired(UnicodeString& out, std::u16string_view run) {
    bool asBytes = true;
    for (const char16_t ch : run) asBytes = asBytes && IsEscapedByte(ch);
    if (asBytes && ReadsBackAsItself(run)) {
        out += UnicodeString(run);
        return;
    }
    for (const char16_t ch : run) {
        out += u"\\u";
        AppendHex(out, ch, 4);
    }
}

void AppendQuoted(UnicodeString& out, const UnicodeString& text) {
    const std::u16string_view all = text.str();
    out += u'"';
    for (size_t at = 0; at < all.size(); ++at) {
        const char16_t ch = all[at];
        if (const size_t run = UnpairedRun(all, at); run > 0) {
            AppendUnpaired(out, all.substr(at, run));
            at += run - 1;
            continue;
        }
        if (IsHighSurrogate(ch)) {  // with its low surrogate: one character
            out += all.substr(at, 2);
            ++at;
            continue;
        }
        switch (ch) {
            case u'\\': out += u"\\\\"; break;
            case u'"': out += u"\\\""; break;
            case u'\n': out += u"\\n"; break;
            case u'\r': out += u"\\r"; break;
            case u'\t': out += u"\\t"; break;
            default:
                if (ch < 0x20) {
                    out += u"\\x";
                    AppendHex(out, ch, 2);
                } else {
                    out += ch;
                }
        }
    }
    out += u'"';
}

// The character of the digits hex digits behind line[at] (an escape's
// letter), appended to out; at is left on the last digit.
bool ReadHex(std::u16string_view line, size_t& at, size_t digits, std::u16string& out) {
    if (at + digits >= line.size()) return false;
    unsigned value = 0;
    for (size_t i = 1; i <= digits; ++i) {
        if (!IsHex(line[at + i])) return false;
        value = value * 16 + static_cast<unsigned>(HexValue(line[at + i]));
    }
    out += static_cast<char16_t>(value);
    at += digits;
    return true;
}

// Reads a quoted text starting at line[at] (the opening quote); on success
// at is just behind the closing quote.
bool Unquote(std::u16string_view line, size_t& at, UnicodeString& text) {
    if (at >= line.size() || line[at] != u'"') return false;
    std::u16string& out = text.str();
    out.clear();
    for (++at; at < line.size(); ++at) {
        const char16_t ch = line[at];
        if (ch == u'"') {
            ++at;
            return true;
        }
        if (ch != u'\\') {
            out += ch;
            continue;
        }
        if (++at >= line.size()) return false;
        switch (line[at]) {
            case u'\\': out += u'\\'; break;
            case u'"': out += u'"'; break;
            case u'n': out += u'\n'; break;
            case u'r': out += u'\r'; break;
            case u't': out += u'\t'; break;
            case u'x':
                if (!ReadHex(line, at, 2, out)) return false;
                break;
            case u'u':
                if (!ReadHex(line, at, 4, out)) return false;
                break;
            default: return false;
        }
    }
    return false;
}

bool OnlyBlanksFrom(std::u16string_view line, size_t at) {
    for (; at < line.size(); ++at)
        if (!IsBlank(line[at])) return false;
    return true;
}

bool ParseNumber(std::u16string_view digits, int32_t& number) {
    if (digits.empty() || digits.size() > 8) return false;
    uint32_t value = 0;
    for (const char16_t ch : digits) {
        if (!IsHex(ch)) return false;
        value = value * 16 + static_cast<uint32_t>(HexValue(ch));
    }
    number = static_cast<int32_t>(value);
    return true;
}

// "value" or dword:hex, and nothing but blanks behind.
bool ParseValue(std::u16string_view line, size_t at, TRegistryValue& value) {
    if (at < line.size() && line[at] == u'"') {
        value.Type = TRegistryValue::Kind::Text;
        return Unquote(line, at, value.Text) && OnlyBlanksFrom(line, at);
    }
    const std::u16string_view prefix = u"dword:";
    if (line.substr(at, prefix.size()) != prefix) return false;
    value.Type = TRegistryValue::Kind::Number;
    return ParseNumber(TrimRight(line.substr(at + prefix.size())), value.Number);
}

void AppendValue(UnicodeString& out, const TRegistryValue& value) {
    if (value.Type == TRegistryValue::Kind::Text) return AppendQuoted(out, value.Text);
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(static_cast<uint32_t>(value.Number)));
    out += u"dword:" + UnicodeString::FromAscii(hex);
}

TRegistryHive::KeyPath Split(std::u16string_view path) {
    TRegistryHive::KeyPath parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(u'\\', start);
        if (end == std::u16string_view::npos) end = path.size();
        if (end > start) parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// "[HKEY_CURRENT_USER\A\B]" -> {A, B}.
bool ParseSection(std::u16string_view line, TRegistryHive::KeyPath& key) {
    const std::u16string_view body = TrimRight(line);
    if (body.size() < 2 || body.back() != u']') return false;
    const std::u16string_view path = body.substr(1, body.size() - 2);
    if (Fold(path.substr(0, kRootName.size())) != Fold(kRootName)) return false;
    const std::u16string_view rest = path.substr(kRootName.size());
    if (!rest.empty() && rest.front() != u'\\') return false;
    key = Split(rest);
    return TRegistryHive::StorableKey(key);
}

}  // namespace

// ---- TRegistryHive -----------------------------------------------------------

struct TRegistryHive::Key {
    UnicodeString Name;  // as first written
    // Written as a section of its own (created, or read from one), also
    // while it holds no values.
    bool Listed = false;
    std::map<UnicodeString, std::unique_ptr<Key>> Children;  // by folded name
    // Folded name -> name as written and value.
    std::map<UnicodeString, std::pair<UnicodeString, TRegistryValue>> Values;
};

// The depth is bounded by MaxKeyDepth.
bool TRegistryHive::SameKey(const Key& a, const Key& b) {
    if (a.Name != b.Name || a.Listed != b.Listed || a.Values != b.Values || a.Children.size() != b.Children.size())
        return false;
    for (auto x = a.Children.begin(), y = b.Children.begin(); x != a.Children.end(); ++x, ++y)
        if (x->first != y->first || !SameKey(*x->second, *y->second)) return false;
    return true;
}

bool operator==(const TRegistryHive& a, const TRegistryHive& b) { return TRegistryHive::SameKey(*a.root_, *b.root_); }

TRegistryHive::TRegistryHive() : root_(std::make_unique<Key>()) {}
TRegistryHive::~TRegistryHive() = default;
TRegistryHive::TRegistryHive(TRegistryHive&&) noexcept = default;
TRegistryHive& TRegistryHive::operator=(TRegistryHive&&) noexcept = default;

TRegistryHive::KeyPath TRegistryHive::SplitPath(const UnicodeString& path) { return Split(path.str()); }

bool TRegistryHive::StorableKey(const KeyPath& key) {
    if (key.size() > MaxKeyDepth) return false;
    for (const UnicodeString& part : key) {
        if (part.IsEmpty() || part.Length() > MaxKeyNameLength) return false;
        for (const char16_t ch : part.str())
            if (ch < 0x20 || ch == u'\\') return false;
        // A section line holds its names as they are, without escapes.
        if (!ReadsBackAsItself(part.str())) return false;
    }
    return true;
}

bool TRegistryHive::StorableValueName(const UnicodeString& name) { return name.Length() <= MaxValueNameLength; }

const TRegistryHive::Key* TRegistryHive::Find(const KeyPath& key) const {
    const Key* node = root_.get();
    for (const UnicodeString& part : key) {
        const auto child = node->Children.find(Fold(part.str()));
        if (child == node->Children.end()) return nullptr;
        node = child->second.get();
    }
    return node;
}

TRegistryHive::Key& TRegistryHive::Make(const KeyPath& key) {
    Key* node = root_.get();
    for (const UnicodeString& part : key) {
        std::unique_ptr<Key>& child = node->Children[Fold(part.str())];
        if (!child) {
            child = std::make_unique<Key>();
            child->Name = part;
        }
        node = child.get();
    }
    node->Listed = true;
    return *node;
}

bool TRegistryHive::KeyExists(const KeyPath& key) const { return Find(key) != nullptr; }

bool TRegistryHive::CreateKey(const KeyPath& key) {
    if (!StorableKey(key)) return false;
    Make(key);
    return true;
}

const TRegistryValue* TRegistryHive::FindValue(const KeyPath& key, const UnicodeString& name) const {
    const Key* node = Find(key);
    if (node == nullptr) return nullptr;
    const auto value = node->Values.find(Fold(name.str()));
    return value == node->Values.end() ? nullptr : &value->second.second;
}

bool TRegistryHive::SetValue(const KeyPath& key, const UnicodeString& name, const TRegistryValue& value) {
    if (!StorableKey(key) || !StorableValueName(name)) return false;
    auto& values = Make(key).Values;
    const auto [entry, added] = values.try_emplace(Fold(name.str()), name, value);
    if (!added) entry->second.second = value;
    return true;
}

TRegistryHive TRegistryHive::Parse(std::string_view utf8) {
    TRegistryHive hive;
    if (utf8.substr(0, 3) == "\xEF\xBB\xBF") utf8.remove_prefix(3);
    // Bytes that are not UTF-8 are kept, as a value may be a folder's name
    // as the file system spells it; they are written back unchanged.
    const UnicodeString text = UnicodeString::FromFileName(utf8);
    const std::u16string_view all = text.str();
    Key* section = nullptr;
    size_t start = 0;
    while (start < all.size()) {
        size_t end = all.find(u'\n', start);
        if (end == std::u16string_view::npos) end = all.size();
        std::u16string_view line = all.substr(start, end - start);
        if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
        if (!hive.ParseLine(line, section)) hive.damaged_ = true;
        start = end + 1;
    }
    return hive;
}

// One line into the hive; false when it cannot be understood.
bool TRegistryHive::ParseLine(std::u16string_view line, Key*& section) {
    const std::u16string_view trimmed = TrimLeft(line);
    if (trimmed.empty() || trimmed.front() == u';') return true;
    if (trimmed.front() == u'[') {
        KeyPath key;
        section = nullptr;
        if (!ParseSection(trimmed, key)) return false;
        section = &Make(key);
        return true;
    }
    if (section == nullptr) return false;
    UnicodeString name;
    size_t at = 0;
    if (trimmed.front() == u'@') {
        at = 1;
    } else if (!Unquote(trimmed, at, name) || !StorableValueName(name)) {
        return false;
    }
    TRegistryValue value;
    if (at >= trimmed.size() || trimmed[at] != u'=' || !ParseValue(trimmed, at + 1, value)) return false;
    const auto [entry, added] = section->Values.try_emplace(Fold(name.str()), name, value);
    if (!added) entry->second.second = value;
    return true;
}

void TRegistryHive::FormatKey(const Key& key, UnicodeString& path, UnicodeString& text) const {
    if (key.Listed || !key.Values.empty()) {
        text += u"\n[" + path + u"]\n";
        for (const auto& [folded, entry] : key.Values) {
            const UnicodeString& name = entry.first;
            if (name.IsEmpty())
                text += u'@';
            else
                AppendQuoted(text, name);
            text += u'=';
            AppendValue(text, entry.second);
            text += u'\n';
        }
    }
    // The depth is bounded by MaxKeyDepth.
    for (const auto& [folded, child] : key.Children) {
        const int length = path.Length();
        path += u'\\';
        path += child->Name;
        FormatKey(*child, path, text);
        path.SetLength(length);
    }
}

std::string TRegistryHive::Format() const {
    UnicodeString text = u"; Per-user registry (HKEY_CURRENT_USER) of Sandrel programs.\n";
    UnicodeString path(kRootName);
    FormatKey(*root_, path, text);
    // Every name and text reads back as itself (see AppendQuoted and
    // StorableKey), so that the bytes are exact.
    std::string bytes;
    text.ToFileName(bytes);
    return bytes;
}
