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

// The file as read, and whether a change may replace it: it is sound or
// missing, or it was damaged and has been kept aside.
struct THiveRead {
    TRegistryHive Hive;
    bool Writable = false;
};

// Reads the file at location. A damaged file is kept aside only with
// keepDamaged, which a caller passes while it holds the lock, so that two
// programs never keep it at once. A file that this user may not read is no
// damage: it is left alone, unchanged, with a notice.
THiveRead ReadHive(const UnicodeString& location, bool keepDamaged) {
    std::string bytes;
    const TFileRead read = ReadFileUpTo(location, TSettingsFiles::MaxSize, bytes);
    THiveRead result;
    if (read == TFileRead::Missing) {
        result.Writable = true;
        return result;
    }
    if (read == TFileRead::Denied) {
        TSettingsFiles::LeaveAlone(location, TSettingsFileFault::Denied);
        return result;
    }
    if (read == TFileRead::Read) result.Hive = TRegistryHive::Parse(bytes);
    if (read != TFileRead::Read) result.Hive.MarkDamaged();
    if (!result.Hive.Damaged())
        result.Writable = true;
    else if (keepDamaged)
        result.Writable = !TSettingsFiles::KeepDamaged(location).IsEmpty();
    return result;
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
    THiveRead read = ReadHive(location, false);
    if (!read.Hive.Damaged()) return std::move(read.Hive);
    // Damaged: kept aside under the lock, read again there.
    FileLock lock(location + u".lock");
    if (!lock.Locked()) {
        TSettingsFiles::LeaveAlone(location, TSettingsFileFault::Damaged);
        return std::move(read.Hive);
    }
    return ReadHive(location, true).Hive;
}

bool TRegistryFile::Update(const std::function<bool(TRegistryHive&)>& change) {
    const Saver saver = SaverInForce().load();
    const UnicodeString location = Location();
    if (saver == nullptr || location.IsEmpty()) return false;
    const UnicodeString folder = ExtractFileDir(location);
    if (!folder.IsEmpty() && !ForceDirectories(folder)) return false;
    FileLock lock(location + u".lock");
    if (!lock.Locked()) return false;

    THiveRead read = ReadHive(location, true);
    if (!change(read.Hive)) return true;
    return read.Writable && saver(location, read.Hive.Format());
}
