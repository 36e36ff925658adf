/*
 * Backs the key/value store with the per-user registry. Open replaces any TRegistry with a new one
 * rooted at HKEY_CURRENT_USER and remembers KeyPath; sections are opened under KeyPath, and reads
 * and writes go to whichever key was opened last. Opens and writes turn every failure into false
 * or a TSaveOutcome, while reads and OpenSection let the registry's exceptions through.
 * CloseChecked saves and then drops the TRegistry, so the store has to be opened again before
 * further use.
 */
#include "services/WindowsProgramCache.h"

#include <exception>
#include <new>

#include "services/RegistrySafeSave.h"

namespace orvik {

namespace {

// The exception being handled, as a failure for a person; only inside a
// catch block.
TSaveOutcome FailureOfCurrentException() {
    // Rethrowing the active exception lets the catch clauses below sort it by type; with no
    // exception being handled, a bare throw calls std::terminate.
    try {
        throw;
    } catch (const std::exception& error) {
        return TSaveOutcome::Failure(UnicodeString::FromUtf8(error.what()));
    } catch (...) {
        return TSaveOutcome::Failure(u"unexpected failure");
    }
}

}  // namespace

TWindowsProgramCache::TWindowsProgramCache() { UseSafeSaveForRegistry(); }

TSaveOutcome TWindowsProgramCache::Open(const UnicodeString& key, unsigned access, bool create) {
    try {
        // The previous key's writes are saved here before its TRegistry is replaced; the outcome
        // of that save is discarded.
        if (Registry) Close();
        Registry = std::make_unique<TRegistry>(access);
        Registry->SetRootKey(HKEY_CURRENT_USER);
        // KeyPath keeps a leading backslash, so key "App" gives "\App", and OpenSection appends
        // "\name" to it.
        KeyPath = u"\\" + key;
        TSaveOutcome opened = Registry->OpenKeyChecked(KeyPath, create);
        // Releasing the TRegistry on a failed open leaves the store closed: reads then give their
        // defaults and writes give false.
        if (!opened.Saved) Close();
        return opened;
    } catch (...) {
        // The caller closes the store after a failure.
        return FailureOfCurrentException();
    }
}

bool TWindowsProgramCache::OpenForRead(const UnicodeString& key) { return Open(key, KEY_READ, false).Saved; }

bool TWindowsProgramCache::OpenForWrite(const UnicodeString& key) { return OpenForWriteChecked(key).Saved; }

TSaveOutcome TWindowsProgramCache::OpenForWriteChecked(const UnicodeString& key) { return Open(key, KEY_WRITE, true); }

bool TWindowsProgramCache::OpenSection(const UnicodeString& name) {
    if (!Registry) return false;
    // The path is always built from KeyPath, never from the current section, so sections opened
    // one after another are siblings, not nested.
    return Registry->OpenKey(KeyPath + u"\\" + name, true);
}

UnicodeString TWindowsProgramCache::ReadString(const UnicodeString& name, const UnicodeString& defaultValue) {
    if (!Registry) return defaultValue;
    // Once a key is open, defaultValue is not consulted; the registry's own result is returned.
    return Registry->ReadString(name);
}

int32_t TWindowsProgramCache::ReadInteger(const UnicodeString& name, int32_t defaultValue) {
    if (!Registry) return defaultValue;
    return Registry->ReadInteger(name);
}

bool TWindowsProgramCache::ReadBool(const UnicodeString& name, bool defaultValue) {
    if (!Registry) return defaultValue;
    return Registry->ReadBool(name);
}

namespace {

// Runs a registry write; a failure becomes false.
template <typename Write>
bool Written(Write write) {
    try {
        write();
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

bool TWindowsProgramCache::WriteString(const UnicodeString& name, const UnicodeString& value) {
    // With no Registry the && stops before the lambda, so a closed store answers false without
    // touching the registry.
    return Registry && Written([&] { Registry->WriteString(name, value); });
}

bool TWindowsProgramCache::WriteInteger(const UnicodeString& name, int32_t value) {
    return Registry && Written([&] { Registry->WriteInteger(name, value); });
}

bool TWindowsProgramCache::WriteBool(const UnicodeString& name, bool value) {
    // A bool is stored as the integer 1 or 0.
    return WriteInteger(name, value ? 1 : 0);
}

bool TWindowsProgramCache::Close() { return CloseChecked().Saved; }

TSaveOutcome TWindowsProgramCache::CloseChecked() {
    TSaveOutcome saved = TSaveOutcome::Success();
    try {
        if (Registry) saved = Registry->CloseKeyChecked();
    } catch (...) {
        saved = FailureOfCurrentException();
    }
    // The reset runs even after a failed save, so the store ends up closed either way, and the
    // failure is reported only through the returned outcome.
    Registry.reset();
    return saved;
}

bool CreateProgramCache(std::shared_ptr<TProgramCache>& store) {
    try {
        store = std::make_shared<TWindowsProgramCache>();
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

}  // namespace orvik
