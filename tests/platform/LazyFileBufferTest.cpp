/*
 * Tests of TLazyFileBuffer, which opens a file and reads it in chunks of ChunkSize only as Bytes
 * asks, counting the bytes it keeps in BytesRead. The fixture gives each test a temporary folder
 * and files of a known letter pattern. Passed runs ReadThrough, which hands the file's bytes to
 * one callback and the buffer's bytes, edits included, to the other. The tests check that reads
 * and scans keep only what was asked for. They also check that a change after Open, seen by size,
 * time stamps or bytes, raises EInOutError or EFileChanged. TStampSeam sets the file system kind,
 * the clock and frozen stamps for the stamp tests.
 */
#include "platform/LazyFileBuffer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/ChangeStamps.h"
#include "platform/Exceptions.h"
#include "tests/platform/StampSeam.h"

namespace {

namespace fs = std::filesystem;
constexpr int64_t kChunk = TLazyFileBuffer::ChunkSize;

class LazyFileBufferTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "sandrel-lazy-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    static std::string Pattern(int64_t size) {
        std::string bytes(static_cast<size_t>(size), '\0');
        // Byte i is 'a' + (7i + i/1000) mod 26, so byte 1 is 'h'. A read from the wrong offset
        // then shows up as a mismatch.
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + (i * 7 + i / 1000) % 26);
        return bytes;
    }
    static void WriteFile(const fs::path& path, const std::string& bytes) {
        // Truncation keeps a shorter rewrite from leaving old bytes behind.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    static std::string ReadFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static UnicodeString Name(const fs::path& path) { return UnicodeString::FromUtf8(path.string()); }
    // What one pass over the buffer hands on: the bytes as held (emitted),
    // and as the file holds them (inspected), checking on the way that the
    // windows come in order and the pieces of each window follow one another.
    struct TPassed {
        std::string Held;
        std::string Inspected;
        bool EndedLast = false;
    };
    static TPassed Passed(const TLazyFileBuffer& buffer) {
        TPassed passed;
        buffer.ReadThrough(
            [&](int64_t position, const uint8_t* bytes, int64_t size, bool last) {
                // Each piece must start exactly where the pieces before it ended.
                EXPECT_EQ(position, static_cast<int64_t>(passed.Inspected.size()));
                // No piece may follow the one marked last.
                EXPECT_FALSE(passed.EndedLast);
                passed.Inspected.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
                passed.EndedLast = last;
            },
            [&](int64_t position, const uint8_t* bytes, int64_t size) {
                EXPECT_EQ(position, static_cast<int64_t>(passed.Held.size()));
                passed.Held.append(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size));
            });
        return passed;
    }

    fs::path dir_;
};

TEST_F(LazyFileBufferTest, ReadsOnlyWhatIsAskedForAndPassesOverTheWholeInOrder) {
    // The file is five full chunks and a sixth of 123 bytes.
    const std::string original = Pattern(5 * kChunk + 123);
    WriteFile(dir_ / "in", original);
    TLazyFileBuffer buffer;
    buffer.Open(Name(dir_ / "in"));
    EXPECT_EQ(buffer.Size(), static_cast<int64_t>(original.size()));
    EXPECT_EQ(buffer.BytesRead(), 0);

    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.Bytes(2 * kChunk + 10, 5)), 5),
              original.substr(2 * kChunk + 10, 5));
    // Five bytes inside chunk 2 cost that whole chunk and nothing more.
    EXPECT_EQ(buffer.BytesRead(), kChunk);
    // The last, short chunk and a range over two chunks.
    buffer.Bytes(5 * kChunk + 100, 23);
    buffer.Bytes(kChunk - 1, 2);
    // Chunks 2 and 5 (123 bytes), plus chunks 0 and 1 for the range that spans them, give 3 *
    // kChunk + 123.
    EXPECT_EQ(buffer.BytesRead(), 3 * kChunk + 123);

    std::string edited = original;
    // The edit lands in chunk 2, which the buffer already holds.
    std::memcpy(buffer.WritableBytes(2 * kChunk + 10, 3), "XYZ", 3);
    edited.replace(2 * kChunk + 10, 3, "XYZ");
    // The pass shows the file's bytes, and hands on what the buffer holds.
    const TPassed passed = Passed(buffer);
    EXPECT_EQ(passed.Held, edited);
    EXPECT_EQ(passed.Inspected, original);
    EXPECT_TRUE(passed.EndedLast);
    EXPECT_EQ(buffer.BytesRead(), 3 * kChunk + 123) << "the pass kept nothing it read";
    // The range runs one byte past the end.
    EXPECT_THROW(buffer.Bytes(buffer.Size() - 1, 2), std::out_of_range);
}

TEST_F(LazyFileBufferTest, AFileChangedSinceItWasOpenedIsNeitherReadNorCopied) {
    const std::string original = Pattern(3 * kChunk);
    const auto appended = [&](const fs::path& path) {
        std::ofstream(path, std::ios::binary | std::ios::app) << "more";
    };
    const auto rewrittenLongAgo = [&](const fs::path& path) {
        // The rewrite keeps the size but differs in the first byte; its times are then set far
        // back, so they no longer match those taken at Open.
        WriteFile(path, Pattern(3 * kChunk).replace(0, 1, "!"));
        const timespec times[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };
    for (const auto& change : {std::function<void(const fs::path&)>(appended), std::function(rewrittenLongAgo)}) {
        WriteFile(dir_ / "in", original);
        TLazyFileBuffer buffer;
        buffer.Open(Name(dir_ / "in"));
        buffer.Bytes(0, 10);
        change(dir_ / "in");
        // Chunk 2 was never read, so reading it now meets the changed file and fails.
        EXPECT_THROW(buffer.Bytes(2 * kChunk, 10), EInOutError);
        EXPECT_THROW(Passed(buffer), EFileChanged);
        // What was read before the change is still there.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.Bytes(0, 10)), 10), original.substr(0, 10));
    }
}

// A scan hands every byte over in overlapping windows, read already or not,
// and keeps none that it reads: a pass over a whole file costs one window's
// memory.
TEST_F(LazyFileBufferTest, ScansInOverlappingWindowsWithoutKeepingWhatItReads) {
    const std::string original = Pattern(5 * kChunk + 123);
    WriteFile(dir_ / "in", original);
    TLazyFileBuffer buffer;
    buffer.Open(Name(dir_ / "in"));
    buffer.Bytes(2 * kChunk + 10, 5);
    // Each window starts window - overlap = kChunk + 700 bytes after the one before: 100, then
    // kChunk + 800, and so on.
    const int64_t window = kChunk + 1000;
    const int64_t overlap = 300;
    int64_t next = 100;
    bool ended = false;
    buffer.Scan(100, window, overlap, [&](int64_t position, const uint8_t* bytes, int64_t size, bool last) {
        EXPECT_EQ(position, next);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size)),
                  original.substr(static_cast<size_t>(position), static_cast<size_t>(size)));
        EXPECT_EQ(last, position + size == buffer.Size());
        // Every window but the last is full length.
        EXPECT_EQ(size, last ? buffer.Size() - position : window);
        next = position + window - overlap;
        ended = last;
        return true;
    });
    EXPECT_TRUE(ended);
    // The count is still the one chunk read at the start, before the scan.
    EXPECT_EQ(buffer.BytesRead(), kChunk) << "the scan kept nothing it read";

    int visits = 0;
    // The first visit returns true and the second returns false.
    const auto stop = [&](int64_t, const uint8_t*, int64_t, bool) { return ++visits < 2; };
    buffer.Scan(0, window, overlap, stop);
    EXPECT_EQ(visits, 2) << "a visit that returns false ends the scan";
    // A window no longer than the overlap would never advance, so it is refused.
    EXPECT_THROW(buffer.Scan(0, overlap, overlap, stop), std::invalid_argument);
    std::ofstream(dir_ / "in", std::ios::binary | std::ios::app) << "more";
    // Once the file has grown, the scan refuses to read it.
    EXPECT_THROW(buffer.Scan(0, window, overlap, stop), EInOutError);
}

TEST_F(LazyFileBufferTest, TimeStampsAreTrustedOnlyWhereTheyShowEveryChange) {
    constexpr int64_t kExt4 = TStampSeam::kExt4;
    constexpr int64_t kFuse = TStampSeam::kFuse;
    struct Case {
        const char* name;
        int64_t fileSystem;
        // A negative value puts the file's change ahead of the clock.
        int64_t clockAhead;  // how old the file's last change is, in seconds
        bool mayMiss;
    };
    const Case cases[] = {
        {"a local file changed just now", kExt4, 0, true},
        {"a local file changed within the coarsest grain and margin", kExt4, 3, true},
        {"a local file changed long enough ago", kExt4, 5, false},
        {"a FUSE file changed long ago: its stamps have a clock of their own", kFuse, 3600, true},
        {"a file changed ahead of the clock", kExt4, -60, true},
    };
    WriteFile(dir_ / "in", "bytes");
    for (const Case& c : cases) {
        // Each case gets its own seam, file system kind and clock.
        TStampSeam seam;
        TStampSeam::SetFileSystem(c.fileSystem);
        TStampSeam::AdvanceClock(c.clockAhead);
        TLazyFileBuffer buffer;
        buffer.Open(Name(dir_ / "in"));
        EXPECT_EQ(buffer.StampsMayMissChange(), c.mayMiss) << c.name;
    }
}

// A rewrite in place that leaves size and time stamps as they were (within
// their grain) shows in the bytes: those the edit read, chunk by chunk, and
// the whole where a digest was taken.
TEST_F(LazyFileBufferTest, APassFindsAChangeThatTheTimeStampsDoNotShow) {
    const std::string original = Pattern(5 * kChunk + 123);
    struct Case {
        const char* name;
        bool digest;
        int64_t changedAt;  // -1: nothing changed
        bool refused;
    };
    const Case cases[] = {
        {"a chunk read earlier", false, 10, true},
        {"a chunk never read, with a digest", true, 3 * kChunk + 7, true},
        {"the last byte, with a digest", true, 5 * kChunk + 122, true},
        {"a chunk never read, no digest: the stamps are trusted", false, 3 * kChunk + 7, false},
        {"nothing", true, -1, false},
    };
    for (const Case& c : cases) {
        WriteFile(dir_ / "in", original);
        TStampSeam seam;
        TLazyFileBuffer buffer;
        buffer.Open(Name(dir_ / "in"));
        // The digest is taken at Open time, before any read.
        if (c.digest) buffer.TakeDigest();
        // Only chunk 0 is read, which is where offset 10 lies.
        buffer.Bytes(0, 20);
        // Freezing keeps the stamps as they are now, so the in-place write below leaves the size
        // and stamps unchanged.
        TStampSeam::Freeze(dir_ / "in");
        if (c.changedAt >= 0) {
            std::fstream file(dir_ / "in", std::ios::binary | std::ios::in | std::ios::out);
            file.seekp(c.changedAt);
            // One byte is overwritten in place and the size stays the same.
            file.put('!');
        }
        std::string now = original;
        if (c.changedAt >= 0) now[static_cast<size_t>(c.changedAt)] = '!';
        if (c.refused)
            EXPECT_THROW(Passed(buffer), EFileChanged) << c.name;
        else
            EXPECT_EQ(Passed(buffer).Held, now) << c.name;
        // Only a digest taken over a file that did not change reports the content as unchanged.
        EXPECT_EQ(buffer.ContentUnchanged(), c.digest && c.changedAt < 0) << c.name;
    }
}

TEST_F(LazyFileBufferTest, BytesFromMemoryAndMissingFiles) {
    TLazyFileBuffer buffer;
    // Bytes assigned from memory need no file and stay in memory.
    buffer.Assign("hello", 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.Bytes(1, 3)), 3), "ell");
    EXPECT_EQ(Passed(buffer).Held, "hello");
    EXPECT_TRUE(buffer.IsInMemory());
    EXPECT_THROW(buffer.Open(Name(dir_ / "missing")), EInOutError);
    EXPECT_THROW(buffer.Open(Name(dir_)), EInOutError);
    // A failed Open leaves the buffer empty and keeps none of the five bytes assigned before.
    EXPECT_EQ(buffer.Size(), 0);
}

}  // namespace
