#pragma once
// A 64-bit digest of a run of bytes fed in pieces of any size, the same
// whatever the pieces: it tells whether a file's bytes are still those read
// earlier. It guards against accidents (another program writing the file),
// not against someone crafting a collision. The mixing is the xxHash64
// scheme: four lanes over 32-byte stripes, several gigabytes a second.

#include <cstddef>
#include <cstdint>

class TContentDigest {
public:
    TContentDigest();
    void Add(const void* data, size_t size);
    // The digest of every byte added so far; more may still be added.
    uint64_t Value() const;

private:
    uint64_t Lanes[4];
    // Bytes of a stripe not yet complete.
    unsigned char Pending[32];
    size_t PendingSize = 0;
    uint64_t Total = 0;
};
