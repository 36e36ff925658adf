/*
 * Feeds bytes to TContentDigest in pieces of various sizes and checks that the digest matches
 * fixed values, does not depend on how the bytes are split, and changes when any single byte
 * changes.
 */
#include "platform/ContentDigest.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The last piece may be shorter: 1000 bytes in pieces of 64 make 15 full pieces and one of 40.
// piece must not be 0, or the loop never ends.
uint64_t DigestOf(const std::string& bytes, size_t piece) {
    TContentDigest digest;
    for (size_t at = 0; at < bytes.size(); at += piece)
        digest.Add(bytes.data() + at, std::min(piece, bytes.size() - at));
    return digest.Value();
}

// The xxHash64 scheme's published values, whatever pieces the bytes come in;
// one byte changed anywhere changes the digest.
TEST(ContentDigest, KnownValuesInAnyPiecesAndEveryByteCounts) {
    EXPECT_EQ(DigestOf("", 1), 0xEF46DB3751D8E999ULL);
    EXPECT_EQ(DigestOf("a", 1), 0xD24EC4F1A98C6E5BULL);
    EXPECT_EQ(DigestOf("abc", 1), 0x44BC2CF5AD770999ULL);
    std::string bytes(1000, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 + i / 7);
    const uint64_t whole = DigestOf(bytes, bytes.size());
    // Sizes sit below, at and above the 32-byte stripe the scheme works in, so stripe edges fall
    // inside pieces.
    for (const size_t piece : {1, 3, 31, 32, 33, 64, 999}) EXPECT_EQ(DigestOf(bytes, piece), whole) << piece;
    // Positions cover the start, a stripe boundary, the middle and the last bytes, which are
    // handled after the full stripes.
    for (const size_t at : {0, 31, 32, 500, 996, 999}) {
        std::string changed = bytes;
        changed[at] = static_cast<char>(changed[at] ^ 1);
        EXPECT_NE(DigestOf(changed, 64), whole) << at;
    }
}

}  // namespace
