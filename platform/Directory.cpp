#include "platform/Directory.h"

#include <dirent.h>
#include <sys/stat.h>

#include "platform/Exceptions.h"
#include "platform/IOUtils.h"
#include "platform/SysUtils.h"

namespace {

constexpr int kMaxDepth = 64;

TSearchEntry Describe(const UnicodeString& folder, const UnicodeString& name) {
    TSearchEntry entry;
    entry.Name = name;
    entry.Hidden = name[1] == u'.';
    struct stat info {};
    if (stat(TPath::Combine(folder, name).ToUtf8().c_str(), &info) != 0) {
        entry.System = true;
    } else {
        entry.Directory = S_ISDIR(info.st_mode);
        entry.System = !entry.Directory && !S_ISREG(info.st_mode);
    }
    return entry;
}

void CopyTree(const UnicodeString& source, const UnicodeString& destination, int depth) {
    if (!ForceDirectories(destination)) throw EInOutError(u"Cannot create folder \"" + destination + u"\"");
    if (depth >= kMaxDepth) return;
    for (const TSearchEntry& entry : TDirectory::GetEntries(source)) {
        if (entry.System) continue;
        const UnicodeString from = TPath::Combine(source, entry.Name);
        const UnicodeString to = TPath::Combine(destination, entry.Name);
        if (entry.Directory) {
            CopyTree(from, to, depth + 1);
        } else {
            TFile::Copy(from, to, true);
        }
    }
}

}  // namespace

std::vector<TSearchEntry> TDirectory::GetEntries(const UnicodeString& folder) {
    std::vector<TSearchEntry> entries;
    DIR* dir = folder.IsEmpty() ? nullptr : opendir(folder.ToUtf8().c_str());
    if (dir == nullptr) return entries;
    while (const dirent* item = readdir(dir)) {
        const UnicodeString name = UnicodeString::FromUtf8(item->d_name);
        if (name == u"." || name == u"..") continue;
        entries.push_back(Describe(folder, name));
    }
    closedir(dir);
    return entries;
}

void TDirectory::Copy(const UnicodeString& source, const UnicodeString& destination) {
    if (!DirectoryExists(source)) throw EInOutError(u"Folder not found: \"" + source + u"\"");
    CopyTree(source, destination, 0);
}
