#pragma once
// Reading an object of the file through a window of its bytes at the
// object's offset: where the value after its header "N G obj" starts, and
// its dictionary, read on beyond the window when it does not close there.
// Positions in a window count from its start; a window's bytes beyond the
// file's end are zeros.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pdf/SplicedFile.h"

namespace PdfObjectWindow {

using TBytes = std::vector<uint8_t>;

// The first byte at or after p that is not line white space (CR, LF,
// SPACE); nothing when the window ends first.
std::optional<size_t> NextNonBlank(const TBytes& window, size_t p);
// The position of the value that follows the header "N G obj" of the given
// object at the window's start (after line white space), and of the given
// generation unless it is negative: on the header's line or after white
// space and comments. Nothing when the header is not there.
std::optional<size_t> ValueAfterHeader(const TBytes& window, int32_t objectNumber, int64_t generation);
// The same for a dictionary value: the position of its "<<".
std::optional<size_t> DictionaryAfterHeader(const TBytes& window, int32_t objectNumber, int64_t generation = -1);
// The dictionary that opens at start (or one byte later, that byte then
// leading it) in a window of file's edited bytes read at windowPosition;
// one that does not close within the window is read again in windows that
// double up to the longest dictionary the editor reads, so that the work
// follows the dictionary's length, not that limit. Empty when start is
// nothing or no dictionary closes in time.
std::string DictionaryAt(const TSplicedFile& file, const TBytes& window, int64_t windowPosition,
                         std::optional<size_t> start);

}  // namespace PdfObjectWindow
