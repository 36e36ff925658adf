#pragma once
// The bounds the editor reads a file within: what the ten-digit fields of
// classic tables can hold, how far a dictionary is read, how large the
// windows of a search are.

#include <cstdint>
#include <limits>

namespace PdfLimits {
// Ten-digit entry fields hold the positions of files below this size; a
// position or length beyond it is refused as TooLarge.
constexpr int64_t FileSize = 10'000'000'000;
constexpr int64_t LargestPosition = FileSize - 1;
// Object numbers, and so counts of objects, fit a signed 32-bit number.
constexpr int64_t LargestObjectNumber = std::numeric_limits<int32_t>::max();
// An object (catalog, viewer preferences) is first read through a window of
// this many bytes at its offset.
constexpr int64_t ObjectWindow = 4096;
// A dictionary that does not close within its window is read on up to this
// many bytes (a catalog with large inline values).
constexpr int64_t LongestDictionary = 8 << 20;
// A search of the whole file reads it in windows of this many bytes, so that
// its memory does not follow the file's size.
constexpr int64_t ScanWindow = 1 << 20;
}  // namespace PdfLimits
