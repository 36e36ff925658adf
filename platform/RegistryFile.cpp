#include "platform/RegistryFile.h"

#include <fcntl.h>

#include <atomic>
#include <cstdlib>

#include "platform/Exceptions.h"
#include "platform/KnownFolders.h"
#include "platform/PlainFile.h"
#include "platform/SettingsFiles.h"
#include "platform/SysUtils.h"

namespace {

std::atomic<TRegistryFile::Saver>& SaverInForce() {
    static std::atomic<TRegistryFile::Saver> saver{nullptr};
    return saver;
}

// The file at location; a damaged one is kept aside. writable tells whether
// a change may replace the file: it is sound, or it was kept.
TRegistryHive ReadHive(const UnicodeString& location, bool& writable) {
    std::string bytes;
    const TFileRead read = ReadFileUpTo(location, TSettingsFiles::MaxSize, bytes);
    writable = true;
    if (read == TFileRead::Missing) return {};
    TRegistryHive hive = read == TFileRead::Read ? TRegistryHive::Parse(bytes) : TRegistryHive();
    if (read != TFileRead::Read) hive.MarkDamaged();
    if (hive.Damaged()) writable = !TSettingsFiles::KeepDamaged(location).IsEmpty();
    return hive;
}

// The exclusive lock on the lock file beside the registry file, held while
// the object lives.
class FileLock {
public:
    explicit FileLock(const UnicodeString& path) {
        try {
            file_ = TPlainFile::Open(path, O_RDWR | O_CREAT, 0600);
            locked_ = file_.Lock();
        } catch (const EInOutError&) {
            locked_ = false;
        }
    }
    bool Locked() const { return locked_; }

private:
    TPlainFile file_;
    bool locked_ = false;
};

}  // namespace

UnicodeString TRegistryFile::Location() {
    if (const char* file = std::getenv("SANDREL_REGISTRY_FILE"); file && *file)
        return UnicodeString::FromFileName(file);
    const UnicodeString config = GetRoamingAppDataFolder();
    return config.IsEmpty() ? UnicodeString() : config + u"/sandrel/registry.reg";
}

TRegistryFile::Saver TRegistryFile::SetSaver(Saver saver) { return SaverInForce().exchange(saver); }

TRegistryFile::Saver TRegistryFile::GetSaver() { return SaverInForce().load(); }

TRegistryHive TRegistryFile::Load() {
    const UnicodeString location = Location();
    if (location.IsEmpty()) return {};
    bool writable = false;
    return ReadHive(location, writable);
}

bool TRegistryFile::Update(const std::function<bool(TRegistryHive&)>& change) {
    const Saver saver = SaverInForce().load();
    const UnicodeString location = Location();
    if (saver == nullptr || location.IsEmpty()) return false;
    const UnicodeString folder = ExtractFileDir(location);
    if (!folder.IsEmpty() && !ForceDirectories(folder)) return false;
    FileLock lock(location + u".lock");
    if (!lock.Locked()) return false;

    bool writable = false;
    TRegistryHive hive = ReadHive(location, writable);
    if (!change(hive)) return true;
    return writable && saver(location, hive.Format());
}
