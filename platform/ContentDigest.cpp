/*
 * Feeds bytes through four 64-bit lanes, one 32-byte stripe at a time, each lane taking one 8-byte
 * word of every stripe. Add carries an unfinished stripe in Pending from one call to the next, so
 * stripes fall at the same offsets of the whole run whatever the pieces. Value folds the lanes,
 * the total length and the pending tail into one number without changing the state.
 */
#include "platform/ContentDigest.h"

#include <cstring>

namespace {

constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87ULL;
constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr uint64_t kPrime3 = 0x165667B19E3779F9ULL;
constexpr uint64_t kPrime4 = 0x85EBCA77C2B2AE63ULL;
constexpr uint64_t kPrime5 = 0x27D4EB2F165667C5ULL;

// Called only with shifts from 1 to 63, so neither shift reaches the full 64 bits.
uint64_t RotateLeft(uint64_t value, int bits) { return (value << bits) | (value >> (64 - bits)); }

// memcpy reads from any alignment, in the machine's byte order.
uint64_t Load64(const unsigned char* bytes) {
    uint64_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

uint32_t Load32(const unsigned char* bytes) {
    uint32_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

uint64_t Round(uint64_t lane, uint64_t input) { return RotateLeft(lane + input * kPrime2, 31) * kPrime1; }

uint64_t Merge(uint64_t hash, uint64_t lane) { return (hash ^ Round(0, lane)) * kPrime1 + kPrime4; }

}  // namespace

// The lane seeds for seed zero; 0 - kPrime1 wraps around in unsigned arithmetic.
TContentDigest::TContentDigest() : Lanes{kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1}, Pending{} {}

void TContentDigest::Add(const void* data, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    Total += size;
    if (PendingSize > 0) {
        const size_t taken = size < 32 - PendingSize ? size : 32 - PendingSize;
        std::memcpy(Pending + PendingSize, bytes, taken);
        PendingSize += taken;
        bytes += taken;
        size -= taken;
        // Still short of a stripe, so the bytes wait in Pending and no lane moves.
        if (PendingSize < 32) return;
        for (int lane = 0; lane < 4; ++lane) Lanes[lane] = Round(Lanes[lane], Load64(Pending + 8 * lane));
        PendingSize = 0;
    }
    // Local lanes, so that the compiler keeps them in registers.
    uint64_t a = Lanes[0], b = Lanes[1], c = Lanes[2], d = Lanes[3];
    for (; size >= 32; bytes += 32, size -= 32) {
        a = Round(a, Load64(bytes));
        b = Round(b, Load64(bytes + 8));
        c = Round(c, Load64(bytes + 16));
        d = Round(d, Load64(bytes + 24));
    }
    Lanes[0] = a, Lanes[1] = b, Lanes[2] = c, Lanes[3] = d;
    // At most 31 bytes remain here, so PendingSize stays below 32 between calls.
    std::memcpy(Pending, bytes, size);
    PendingSize = size;
}

uint64_t TContentDigest::Value() const {
    // With under 32 bytes in all, no stripe has run and the lanes still hold their seeds, so
    // Lanes[2] is zero here.
    uint64_t hash = Total >= 32 ? RotateLeft(Lanes[0], 1) + RotateLeft(Lanes[1], 7) + RotateLeft(Lanes[2], 12) +
                                      RotateLeft(Lanes[3], 18)
                                : Lanes[2] + kPrime5;
    if (Total >= 32)
        for (const uint64_t lane : Lanes) hash = Merge(hash, lane);
    hash += Total;
    const unsigned char* p = Pending;
    size_t left = PendingSize;
    // The tail goes in 8-byte words, then one 4-byte word, then single bytes: 13 pending bytes
    // take one word, one 4-byte word and one byte.
    for (; left >= 8; p += 8, left -= 8) hash = RotateLeft(hash ^ Round(0, Load64(p)), 27) * kPrime1 + kPrime4;
    if (left >= 4) {
        hash = RotateLeft(hash ^ (Load32(p) * kPrime1), 23) * kPrime2 + kPrime3;
        p += 4;
        left -= 4;
    }
    for (; left > 0; ++p, --left) hash = RotateLeft(hash ^ (*p * kPrime5), 11) * kPrime1;
    hash ^= hash >> 33;
    hash *= kPrime2;
    hash ^= hash >> 29;
    hash *= kPrime3;
    hash ^= hash >> 32;
    return hash;
}
