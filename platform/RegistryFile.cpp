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
    // Why a change may not replace the file, in words; empty when it may.
    UnicodeString NotWritable;
};

// Reads the file at location. A damaged file is kept aside only with
// keepDamaged, which a caller passes while it holds the lock, so that two
// programs never keep it at once. A file that this user may not read is no
// damage: it is left alone, unchanged, with a notice.
THiveRead ReadHive(const UnicodeString& location, bool keepDamaged) {
    std::string bytes;
    const TFileRead read = ReadFileUpTo(location, TSettingsFiles::MaxSize, bytes);
    THiveRead result;
    if (read == TFileRead::Missing) return result;
    if (read == TFileRead::Denied) {
        TSettingsFiles::LeaveAlone(location, TSettingsFileFault::Denied);
        result.NotWritable = u"the registry file may not be read by this user, so it is left as it is";
        return result;
    }
    if (read == TFileRead::Read) result.Hive = TRegistryHive::Parse(bytes);
    if (read != TFileRead::Read) result.Hive.MarkDamaged();
    if (!result.Hive.Damaged()) return result;
    if (!keepDamaged || TSettingsFiles::KeepDamaged(location).IsEmpty())
        result.NotWritable = u"the registry file is damaged and could not be kept aside, so it is not written over";
    return result;
}

// The exclusive lock on the lock file beside the registry file, held while
// the object lives.
class FileLock {
public:
    explicit FileLock(const UnicodeString& path) {
        try {
            file_ = TPlainFile::Open(path, O_RDWR | O_CREAT, 0600);
            if (!file_.Lock()) failure_ = u"the file system of \"" + path.Shown() + u"\" has no locks";
        } catch (const EInOutError& error) {
            failure_ = error.Reason();
        }
    }
    bool Locked() const { return failure_.IsEmpty(); }
    // Why the lock is not held: the failed call with the system's reason,
    // or a file system without locks; empty while it is held.
    const UnicodeString& Failure() const { return failure_; }

private:
    TPlainFile file_;
    UnicodeString failure_;
};

// Makes folder with its missing parents (as ForceDirectories does);
// answers why it could not, empty when the folder is there.
UnicodeString MakeFolders(const UnicodeString& path) {
    const UnicodeString folder = ExcludeTrailingPathDelimiter(path);
    if (folder.IsEmpty() || DirectoryExists(folder)) return UnicodeString();
    const UnicodeString parent = ExtractFileDir(folder);
    if (!parent.IsEmpty() && parent != folder) {
        const UnicodeString failure = MakeFolders(parent);
        if (!failure.IsEmpty()) return failure;
    }
    try {
        MakeFolder(folder);
    } catch (const EInOutError& error) {
        // Made by another program meanwhile, or not at all.
        if (!DirectoryExists(folder)) return error.Reason();
    }
    return UnicodeString();
}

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

TSaveOutcome TRegistryFile::Update(const std::function<bool(TRegistryHive&)>& change) {
    const Saver saver = SaverInForce().load();
    if (saver == nullptr) return TSaveOutcome::Failure(u"no saver is in force for the registry file");
    const UnicodeString location = Location();
    if (location.IsEmpty()) return TSaveOutcome::Failure(u"no folder for the registry file is known");
    const UnicodeString folderFailure = MakeFolders(ExtractFileDir(location));
    if (!folderFailure.IsEmpty())
        return TSaveOutcome::Failure(u"the registry file's folder could not be made: " + folderFailure);
    FileLock lock(location + u".lock");
    if (!lock.Locked()) return TSaveOutcome::Failure(u"the registry file could not be locked: " + lock.Failure());

    THiveRead read = ReadHive(location, true);
    if (!change(read.Hive)) return TSaveOutcome::Success();
    if (!read.NotWritable.IsEmpty()) return TSaveOutcome::Failure(read.NotWritable);
    return saver(location, read.Hive.Format());
}
