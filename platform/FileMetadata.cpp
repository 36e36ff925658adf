#include "platform/FileMetadata.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/Exceptions.h"

namespace {

// The name under which Linux keeps a file's POSIX access list.
constexpr const char* kAccessList = "system.posix_acl_access";

// The attributes that belong to a file's content and rights; trusted.* and
// the other system.* ones belong to the machine and stay.
bool CarriedOver(const std::string& name) {
    return name.starts_with("user.") || name.starts_with("security.") || name == kAccessList;
}

// The kernel's form of an access list: a version word, then entries of a
// tag, the rights (read 4, write 2, execute 1) and an id, little-endian.
constexpr uint32_t kAccessListVersion = 2;
constexpr uint16_t kGroupObjectTag = 0x04;
constexpr uint16_t kMaskTag = 0x10;
constexpr size_t kHeaderSize = 4;
constexpr size_t kEntrySize = 8;

uint32_t LittleEndian(const std::string& bytes, size_t at, size_t width) {
    uint32_t value = 0;
    for (size_t i = width; i-- > 0;) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

// The owning group's entry ANDed with the mask, as S_IRWXG bits; none for a
// list that cannot be read.
mode_t GroupRightsUnder(const std::string& list) {
    if (list.size() < kHeaderSize || (list.size() - kHeaderSize) % kEntrySize != 0) return 0;
    if (LittleEndian(list, 0, 4) != kAccessListVersion) return 0;
    uint32_t group = 0;
    uint32_t mask = 07;
    bool groupSeen = false;
    for (size_t at = kHeaderSize; at < list.size(); at += kEntrySize) {
        const uint32_t tag = LittleEndian(list, at, 2);
        const uint32_t rights = LittleEndian(list, at + 2, 2) & 07;
        if (tag == kGroupObjectTag) {
            group = rights;
            groupSeen = true;
        }
        if (tag == kMaskTag) mask = rights;
    }
    return groupSeen ? static_cast<mode_t>((group & mask) << 3) : 0;
}

}  // namespace

TFileMetadata TFileMetadata::Of(const UnicodeString& path, const struct stat& status) {
    TFileMetadata metadata;
    metadata.status_ = status;
    for (const std::string& name : AttributeNames(path)) {
        if (!CarriedOver(name)) continue;
        try {
            metadata.attributes_.emplace_back(name, AttributeValue(path, name));
        } catch (const EInOutError& error) {
            // Removed since it was listed: nothing to carry over.
            if (error.ErrorCode != ENODATA) throw;
        }
    }
    return metadata;
}

bool TFileMetadata::HasAccessList() const {
    for (const auto& [name, value] : attributes_)
        if (name == kAccessList) return true;
    return false;
}

mode_t TFileMetadata::OwningGroupRights() const {
    for (const auto& [name, value] : attributes_)
        if (name == kAccessList) return GroupRightsUnder(value);
    return status_.st_mode & S_IRWXG;
}

void TFileMetadata::GiveTo(TPlainFile& file) const {
    const struct stat current = file.Status();
    mode_t mode = status_.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO);
    bool groupKept = current.st_gid == status_.st_gid;
    if (current.st_uid != status_.st_uid || !groupKept) {
        // The owner only where the process may give files away (root).
        if (file.TryChangeOwner(status_.st_uid, status_.st_gid))
            groupKept = true;
        else if (!groupKept)
            groupKept = file.TryChangeOwner(static_cast<uid_t>(-1), status_.st_gid);
    }
    // With the list carried over, the group bits are its mask again; without
    // it, the group gets what it really had, never the mask.
    constexpr auto kGroupBits = static_cast<mode_t>(S_IRWXG);
    if (!GiveAttributesTo(file)) mode = (mode & ~kGroupBits) | OwningGroupRights();
    // Rights granted to the old file's group are not handed to another.
    if (!groupKept) mode &= ~kGroupBits;
    if (file.TryChangeMode(mode)) return;
    const int refusal = errno;
    // A file system that refuses chmod (FAT through FUSE) may still have
    // given the file the very mode wanted.
    if ((file.Status().st_mode & 07777) != mode)
        RaiseCallError("Cannot set the mode of", file.Path(), "fchmod", {file.Path()}, refusal);
}

bool TFileMetadata::GiveAttributesTo(TPlainFile& file) const {
    bool listCarried = false;
    for (const auto& [name, value] : attributes_) {
        const bool set = file.TrySetAttribute(name, value);
        if (name == kAccessList) listCarried = set;
    }
    // Whatever list the new file took from its folder must not stay.
    if (!listCarried) file.RemoveAttribute(kAccessList);
    return listCarried || !HasAccessList();
}

void TFileMetadata::GiveTimesTo(TPlainFile& file) const { file.SetTimes(status_.st_atim, status_.st_mtim); }
