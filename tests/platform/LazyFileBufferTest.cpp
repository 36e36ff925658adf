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

#include "platform/Exceptions.h"
#include "platform/FileStream.h"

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
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('a' + (i * 7 + i / 1000) % 26);
        return bytes;
    }
    static void WriteFile(const fs::path& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    static std::string ReadFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static UnicodeString Name(const fs::path& path) { return UnicodeString::FromUtf8(path.string()); }
    // The range of the buffer written to a new file, as the file holds it.
    std::string Written(const TLazyFileBuffer& buffer, int64_t position, int64_t length) {
        const fs::path out = dir_ / "out";
        TFileStream file(Name(out), fmCreate);
        buffer.WriteTo(file, position, length);
        file.Close();
        return ReadFile(out);
    }

    fs::path dir_;
};

TEST_F(LazyFileBufferTest, ReadsOnlyWhatIsAskedForAndWritesTheRestFromTheFile) {
    const std::string original = Pattern(5 * kChunk + 123);
    WriteFile(dir_ / "in", original);
    TLazyFileBuffer buffer;
    buffer.Open(Name(dir_ / "in"));
    EXPECT_EQ(buffer.Size(), static_cast<int64_t>(original.size()));
    EXPECT_EQ(buffer.BytesRead(), 0);

    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.Bytes(2 * kChunk + 10, 5)), 5),
              original.substr(2 * kChunk + 10, 5));
    EXPECT_EQ(buffer.BytesRead(), kChunk);
    // The last, short chunk and a range over two chunks.
    buffer.Bytes(5 * kChunk + 100, 23);
    buffer.Bytes(kChunk - 1, 2);
    EXPECT_EQ(buffer.BytesRead(), 3 * kChunk + 123);

    std::string edited = original;
    std::memcpy(buffer.WritableBytes(2 * kChunk + 10, 3), "XYZ", 3);
    edited.replace(2 * kChunk + 10, 3, "XYZ");
    // Whole, and from inside an unread chunk to inside a read one.
    EXPECT_EQ(Written(buffer, 0, buffer.Size()), edited);
    EXPECT_EQ(Written(buffer, 3 * kChunk + 5, kChunk + 7), edited.substr(3 * kChunk + 5, kChunk + 7));
    EXPECT_EQ(Written(buffer, 2 * kChunk + 5, 2 * kChunk), edited.substr(2 * kChunk + 5, 2 * kChunk));
    EXPECT_THROW(buffer.Bytes(buffer.Size() - 1, 2), std::out_of_range);
}

TEST_F(LazyFileBufferTest, AFileChangedSinceItWasOpenedIsNeitherReadNorCopied) {
    const std::string original = Pattern(3 * kChunk);
    const auto appended = [&](const fs::path& path) {
        std::ofstream(path, std::ios::binary | std::ios::app) << "more";
    };
    const auto rewrittenLongAgo = [&](const fs::path& path) {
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
        EXPECT_THROW(buffer.Bytes(2 * kChunk, 10), EInOutError);
        EXPECT_THROW(Written(buffer, 0, buffer.Size()), EInOutError);
        // What was read before the change is still there.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.Bytes(0, 10)), 10), original.substr(0, 10));
    }
}

TEST_F(LazyFileBufferTest, CopiesBetweenFileSystemsThroughABuffer) {
    // Shared memory is a file system of its own, between which and the
    // temporary folder the kernel cannot copy.
    const fs::path shm = "/dev/shm";
    struct statfs shmInfo {};
    struct statfs tempInfo {};
    if (statfs(shm.c_str(), &shmInfo) != 0 || access(shm.c_str(), W_OK) != 0 || statfs(dir_.c_str(), &tempInfo) != 0 ||
        shmInfo.f_type == tempInfo.f_type)
        GTEST_SKIP() << "no second file system to copy from";
    const fs::path source = shm / ("sandrel-lazy-" + std::to_string(getpid()));
    const std::string original = Pattern(40 * kChunk + 7);
    WriteFile(source, original);
    TLazyFileBuffer buffer;
    buffer.Open(Name(source));
    buffer.Bytes(kChunk, 1);
    EXPECT_EQ(Written(buffer, 0, buffer.Size()), original);
    fs::remove(source);
}

// A scan hands every byte over in overlapping windows, read already or not,
// and keeps none that it reads: a pass over a whole file costs one window's
// memory, and the save still copies those bytes file to file.
TEST_F(LazyFileBufferTest, ScansInOverlappingWindowsWithoutKeepingWhatItReads) {
    const std::string original = Pattern(5 * kChunk + 123);
    WriteFile(dir_ / "in", original);
    TLazyFileBuffer buffer;
    buffer.Open(Name(dir_ / "in"));
    buffer.Bytes(2 * kChunk + 10, 5);
    const int64_t window = kChunk + 1000;
    const int64_t overlap = 300;
    int64_t next = 100;
    bool ended = false;
    buffer.Scan(100, window, overlap, [&](int64_t position, const uint8_t* bytes, int64_t size, bool last) {
        EXPECT_EQ(position, next);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size)),
                  original.substr(static_cast<size_t>(position), static_cast<size_t>(size)));
        EXPECT_EQ(last, position + size == buffer.Size());
        EXPECT_EQ(size, last ? buffer.Size() - position : window);
        next = position + window - overlap;
        ended = last;
        return true;
    });
    EXPECT_TRUE(ended);
    EXPECT_EQ(buffer.BytesRead(), kChunk) << "the scan kept nothing it read";
    EXPECT_EQ(Written(buffer, 0, buffer.Size()), original);

    int visits = 0;
    const auto stop = [&](int64_t, const uint8_t*, int64_t, bool) { return ++visits < 2; };
    buffer.Scan(0, window, overlap, stop);
    EXPECT_EQ(visits, 2) << "a visit that returns false ends the scan";
    EXPECT_THROW(buffer.Scan(0, overlap, overlap, stop), std::invalid_argument);
    std::ofstream(dir_ / "in", std::ios::binary | std::ios::app) << "more";
    EXPECT_THROW(buffer.Scan(0, window, overlap, stop), EInOutError);
}

TEST_F(LazyFileBufferTest, BytesFromMemoryAndMissingFiles) {
    TLazyFileBuffer buffer;
    buffer.Assign("hello", 5);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.Bytes(1, 3)), 3), "ell");
    EXPECT_EQ(Written(buffer, 0, 5), "hello");
    EXPECT_THROW(buffer.Open(Name(dir_ / "missing")), EInOutError);
    EXPECT_THROW(buffer.Open(Name(dir_)), EInOutError);
    EXPECT_EQ(buffer.Size(), 0);
}

}  // namespace
