/*
 * TRegistry reads the registry file into hive_ whenever a key is opened, answers reads from that
 * copy, and records each write both in hive_ and in pending_. Nothing reaches the file until
 * CloseKeyChecked, which applies pending_ in one TRegistryFile::Update to the file as it is at
 * that moment. OpenKeyChecked layers pending_ over the freshly loaded file, so unsaved writes stay
 * visible and kept across key moves. Creating a missing key is saved at once through its own
 * Update.
 */
#include "platform/Registry.h"

#include "platform/RegistryFile.h"

namespace {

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

// Parts are joined with a backslash: {A, B} gives "A\B", and an empty path gives "".
UnicodeString JoinPath(const TRegistryHive::KeyPath& key) {
    UnicodeString path;
    for (const UnicodeString& part : key) {
        if (!path.IsEmpty()) path += u'\\';
        path += part;
    }
    return path;
}

}  // namespace

TRegistry::TRegistry(unsigned access) : access_(access) {}

TRegistry::~TRegistry() {
    try {
        CloseKey();
    } catch (...) {
        // Out of memory while saving: the values written are lost, as a
        // failed CloseKey drops them.
    }
}

void TRegistry::SetRootKey(HKEY root) {
    CloseKey();
    root_ = root;
}

bool TRegistry::OpenKey(const UnicodeString& key, bool canCreate) { return OpenKeyChecked(key, canCreate).Saved; }

TSaveOutcome TRegistry::OpenKeyChecked(const UnicodeString& key, bool canCreate) {
    // With no open key, or a leading backslash, the path is absolute; otherwise it is appended to
    // the open key, so key "B" under open "A" becomes "A\B".
    const bool fromRoot = !open_ || (!key.IsEmpty() && key[1] == u'\\');
    const UnicodeString full = fromRoot ? key : JoinPath(key_) + u'\\' + key;
    const TRegistryHive::KeyPath parts = TRegistryHive::SplitPath(full);
    if (root_ != HKEY_CURRENT_USER) return TSaveOutcome::Failure(u"only HKEY_CURRENT_USER holds keys");
    if (!TRegistryHive::StorableKey(parts))
        return TSaveOutcome::Failure(u"the key \"" + JoinPath(parts) + u"\" cannot be stored");

    TRegistryHive hive = TRegistryFile::Load();
    // Unsaved writes are laid over the fresh copy so that reads after the move still see them.
    for (const auto& [where, pending] : pending_) hive.SetValue(pending.Key, pending.Name, pending.Value);
    if (!hive.KeyExists(parts)) {
        if (!canCreate) return TSaveOutcome::Failure(u"the key \"" + JoinPath(parts) + u"\" does not exist");
        TSaveOutcome created = TRegistryFile::Update(
            [&](TRegistryHive& current) { return !current.KeyExists(parts) && current.CreateKey(parts); });
        if (!created.Saved) return created;
        // The creation is repeated in the local copy, which was loaded before the Update.
        hive.CreateKey(parts);
    }
    // The open key is replaced only here, so every failure above leaves the previous key open.
    hive_ = std::move(hive);
    key_ = parts;
    open_ = true;
    return TSaveOutcome::Success();
}

bool TRegistry::CloseKey() { return CloseKeyChecked().Saved; }

TSaveOutcome TRegistry::CloseKeyChecked() {
    open_ = false;
    key_.clear();
    // pending_ is emptied before saving, so a failed Update drops these values instead of keeping
    // them for a later close.
    const auto written = std::move(pending_);
    pending_.clear();
    if (written.empty()) return TSaveOutcome::Success();
    // Only this object's values are applied, to the file read under the lock, so values other
    // programs wrote meanwhile remain.
    return TRegistryFile::Update([&](TRegistryHive& current) {
        for (const auto& [where, pending] : written) current.SetValue(pending.Key, pending.Name, pending.Value);
        return true;
    });
}

UnicodeString TRegistry::CurrentPath() const { return JoinPath(key_); }

void TRegistry::RequireOpenKey(unsigned right, const UnicodeString& name) const {
    if (!open_) throw ERegistryException(u"No key is open for the value '" + name + u"'");
    if ((access_ & right) != right) throw ERegistryException(u"Access denied to the value '" + name + u"'");
}

const TRegistryValue* TRegistry::Find(const UnicodeString& name) const {
    return open_ ? hive_.FindValue(key_, name) : nullptr;
}

bool TRegistry::ValueExists(const UnicodeString& name) const { return Find(name) != nullptr; }

UnicodeString TRegistry::ReadString(const UnicodeString& name) const {
    // Unlike ReadInteger this never raises for a missing right or key: Find answers null when no
    // key is open, giving the empty text.
    if ((access_ & KEY_QUERY_VALUE) == 0) return {};
    const TRegistryValue* value = Find(name);
    if (value == nullptr) return {};
    if (value->Type != TRegistryValue::Kind::Text) throw ERegistryException(u"Invalid data type for '" + name + u"'");
    return value->Text;
}

int32_t TRegistry::ReadInteger(const UnicodeString& name) const {
    RequireOpenKey(KEY_QUERY_VALUE, name);
    const TRegistryValue* value = Find(name);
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
    if (!hive_.SetValue(key_, name, value)) throw ERegistryException(u"Failed to set data for '" + name + u"'");
    // Keys are folded, so "Width" then "width" under one key make one entry; the name keeps its
    // first spelling and only the value changes.
    const std::pair<UnicodeString, UnicodeString> where(JoinPath(key_).LowerCase(), name.LowerCase());
    const auto [entry, added] = pending_.try_emplace(where, PendingValue{key_, name, value});
    if (!added) entry->second.Value = value;
}
