#include "platform/Registry.h"

#include "platform/RegistryFile.h"

namespace {

// Key names are kept on their own section line: no control characters.
bool StorableKeyName(const UnicodeString& part) {
    for (int i = 1; i <= part.Length(); ++i)
        if (part[i] < 0x20) return false;
    return true;
}

TRegistryValue TextValue(const UnicodeString& text) {
    TRegistryValue value;
    value.Type = TRegistryValue::Kind::Text;
    value.Text = text;
    return value;
}

TRegistryValue NumberValue(int32_t number) {
    TRegistryValue value;
    value.Type = TRegistryValue::Kind::Number;
    value.Number = number;
    return value;
}

}  // namespace

TRegistry::TRegistry(unsigned access) : access_(access) {}

TRegistry::~TRegistry() { CloseKey(); }

void TRegistry::SetRootKey(HKEY root) {
    CloseKey();
    root_ = root;
}

bool TRegistry::OpenKey(const UnicodeString& key, bool canCreate) {
    const bool fromRoot = !open_ || (!key.IsEmpty() && key[1] == u'\\');
    const UnicodeString full = fromRoot ? key : path_ + u'\\' + key;
    const TRegistryHive::KeyPath parts = TRegistryHive::SplitPath(full);
    if (root_ != HKEY_CURRENT_USER) return false;
    for (const UnicodeString& part : parts)
        if (!StorableKeyName(part)) return false;

    bool exists = TRegistryFile::Load().KeyExists(parts);
    if (!exists && canCreate) {
        exists = TRegistryFile::Update([&](TRegistryHive& hive) {
            if (hive.KeyExists(parts)) return false;
            hive.CreateKey(parts);
            return true;
        });
    }
    if (!exists) return false;
    path_ = UnicodeString();
    for (const UnicodeString& part : parts) path_ += (path_.IsEmpty() ? u"" : u"\\") + part;
    open_ = true;
    return true;
}

void TRegistry::CloseKey() {
    open_ = false;
    path_ = UnicodeString();
}

UnicodeString TRegistry::CurrentPath() const { return path_; }

void TRegistry::RequireOpenKey(unsigned right, const UnicodeString& name) const {
    if (!open_) throw ERegistryException(u"No key is open for the value '" + name + u"'");
    if ((access_ & right) != right) throw ERegistryException(u"Access denied to the value '" + name + u"'");
}

bool TRegistry::ValueExists(const UnicodeString& name) const {
    return open_ && TRegistryFile::Load().FindValue(TRegistryHive::SplitPath(path_), name) != nullptr;
}

UnicodeString TRegistry::ReadString(const UnicodeString& name) const {
    if (!open_ || (access_ & KEY_QUERY_VALUE) == 0) return {};
    const TRegistryHive hive = TRegistryFile::Load();
    const TRegistryValue* value = hive.FindValue(TRegistryHive::SplitPath(path_), name);
    if (value == nullptr) return {};
    if (value->Type != TRegistryValue::Kind::Text) throw ERegistryException(u"Invalid data type for '" + name + u"'");
    return value->Text;
}

int32_t TRegistry::ReadInteger(const UnicodeString& name) const {
    RequireOpenKey(KEY_QUERY_VALUE, name);
    const TRegistryHive hive = TRegistryFile::Load();
    const TRegistryValue* value = hive.FindValue(TRegistryHive::SplitPath(path_), name);
    if (value == nullptr || value->Type != TRegistryValue::Kind::Number)
        throw ERegistryException(u"Invalid data type for '" + name + u"'");
    return value->Number;
}

bool TRegistry::ReadBool(const UnicodeString& name) const { return ReadInteger(name) != 0; }

void TRegistry::WriteString(const UnicodeString& name, const UnicodeString& value) {
    WriteValue(name, TextValue(value));
}

void TRegistry::WriteInteger(const UnicodeString& name, int32_t value) { WriteValue(name, NumberValue(value)); }

void TRegistry::WriteBool(const UnicodeString& name, bool value) { WriteInteger(name, value ? 1 : 0); }

void TRegistry::WriteValue(const UnicodeString& name, const TRegistryValue& value) {
    RequireOpenKey(KEY_SET_VALUE, name);
    const TRegistryHive::KeyPath key = TRegistryHive::SplitPath(path_);
    const bool written = TRegistryFile::Update([&](TRegistryHive& hive) {
        hive.SetValue(key, name, value);
        return true;
    });
    if (!written) throw ERegistryException(u"Failed to set data for '" + name + u"'");
}
