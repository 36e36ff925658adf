#pragma once
// Whether a file's time stamps can show every change made to it from now on.
//
// A write gives a file the time of its file system's clock, cut to the
// system's grain: 2 s on FAT, 1 s on ext4 with 128-byte inodes, a clock tick
// elsewhere. A second write within the grain of the last one leaves size,
// modification and change time as they were, and nothing but the bytes tell
// that the file changed. That can only happen to a file whose last change
// is younger than the grain. The change time tells how old the last change
// is, against this machine's clock, for file systems that the kernel stamps
// from that clock (local disks and memory); on the others (FUSE, network
// file systems) the stamps come from a clock of their own, and nothing tells.

#include <sys/stat.h>

#include "platform/PlainFile.h"

// The coarsest grain of a file system's time stamps, and a margin for the
// kernel's coarse clock lagging behind the wall clock.
constexpr int64_t kCoarsestStampGrainSeconds = 2;
constexpr int64_t kStampMarginSeconds = 1;

// True when a change to the open file (whose status is info) might leave its
// status as it is: the last change is younger than the coarsest grain plus
// the margin (or lies ahead of the clock), or the file system's stamps come
// from another clock. A file system that cannot be told counts as another
// clock. Raises nothing.
bool StampsMayMissChange(const TPlainFile& file, const struct stat& info);
