#pragma once
// One entry of a classic cross-reference subsection, with the file position
// of its 20-byte line so that its first field can be rewritten in place.

#include <cstdint>

struct TXrefEntry {
    int32_t ObjectNumber = -1;
    // Kind 'n': byte offset of the object's header line; kind 'f': the
    // number of the next free object.
    int64_t Offset = 0;
    int64_t EntryPosition = 0;
    int32_t Generation = 0;
    char Kind = 'n';
};
