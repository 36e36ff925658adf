#include "platform/ChangeStamps.h"

#include <sys/statfs.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/SystemCalls.h"

namespace {

// File systems whose stamps this kernel takes from its own clock: local
// disks, memory and layers over them. Anything else (FUSE, NFS, SMB, 9p,
// Ceph...) may be stamped by a daemon or server with a clock of its own.
constexpr int64_t kKernelStampedFileSystems[] = {
    0xEF53,      // ext2, ext3, ext4
    0x58465342,  // XFS
    0x9123683E,  // Btrfs
    0x01021994,  // tmpfs
    0x858458F6,  // ramfs
    0xF2F52010,  // F2FS
    0x4D44,      // FAT (vfat, msdos)
    0x2011BAB0,  // exFAT
    0x7366746E,  // NTFS (ntfs3)
    0x794C7630,  // overlayfs
    0x2FC12FC1,  // ZFS
    0xCA451A4E,  // bcachefs
    0x3153464A,  // JFS
    0x52654973,  // ReiserFS
    0x3434,      // NILFS
    0x482B,      // HFS+
    0x15013346,  // UDF
};

bool KernelStamped(const TPlainFile& file) {
    struct statfs info {};
    int result = 0;
    do {
        result = SystemCalls().FStatFs(file.Handle(), &info);
    } while (result != 0 && errno == EINTR);
    if (result != 0) return false;
    const auto type = static_cast<int64_t>(static_cast<uint32_t>(info.f_type));
    return std::find(std::begin(kKernelStampedFileSystems), std::end(kKernelStampedFileSystems), type) !=
           std::end(kKernelStampedFileSystems);
}

}  // namespace

bool StampsMayMissChange(const TPlainFile& file, const struct stat& info) {
    if (!KernelStamped(file)) return true;
    struct timespec now {};
    if (SystemCalls().ClockGetTime(CLOCK_REALTIME, &now) != 0) return true;
    // Seconds are enough: the margin covers the nanoseconds dropped. The
    // later of the two stamps, in case a file system keeps the change time
    // otherwise than by the book (a creation time, say).
    const int64_t last = std::max<int64_t>(info.st_ctim.tv_sec, info.st_mtim.tv_sec);
    return last >= now.tv_sec - kCoarsestStampGrainSeconds - kStampMarginSeconds;
}
