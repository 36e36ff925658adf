/*
 * Checks TMemoryStream's reading, writing, positioning, copying between streams and loading and
 * saving files, plus FormatFloat with a ten-digit zero pattern. Each test builds its own streams,
 * so no state passes from one test to another.
 */
#include "platform/MemoryStream.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/Exceptions.h"
#include "platform/FormatFloat.h"

TEST(MemoryStream, ReadWriteAndPosition) {
    TMemoryStream stream;
    EXPECT_EQ(stream.Write("hello", 5), 5);
    EXPECT_EQ(stream.Size(), 5);
    // Writing at position 1 overwrites two bytes in place rather than inserting them, so the size
    // stays 5.
    stream.SetPosition(1);
    EXPECT_EQ(stream.Write("EL", 2), 2);
    stream.SetPosition(0);
    char buffer[8] = {};
    // Read returns the number of bytes actually available, 5, even though 8 were asked for.
    EXPECT_EQ(stream.Read(buffer, 8), 5);
    EXPECT_EQ(std::string(buffer, 5), "hELlo");
    // A position past the end is accepted, and reading from there yields 0 bytes instead of
    // failing.
    stream.SetPosition(99);
    EXPECT_EQ(stream.Read(buffer, 1), 0);
    stream.Clear();
    EXPECT_EQ(stream.Size(), 0);
}

TEST(MemoryStream, CopyFromCountsFromThePosition) {
    TMemoryStream source;
    source.Write("0123456789", 10);
    source.SetPosition(2);
    TMemoryStream target;
    // Copying starts at the source's position 2, so five bytes give "23456" and move the source on
    // to 7.
    target.CopyFrom(source, 5, 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(target.Memory()), 5), "23456");
    EXPECT_EQ(source.Position(), 7);
    // Only 3 bytes remain after position 7, so asking for 4 throws EInOutError.
    EXPECT_THROW(target.CopyFrom(source, 4, 2), EInOutError);
    target.SetPosition(0);
    // A count of 0 copies the whole source, all 10 bytes, over the target from its position 0.
    target.CopyFrom(source, 0);
    EXPECT_EQ(target.Size(), 10);
}

TEST(MemoryStream, FileRoundTripAndErrors) {
    const auto path = std::filesystem::temp_directory_path() / ("sandrel-ms-" + std::to_string(getpid()));
    const UnicodeString name = UnicodeString::FromUtf8(path.string());
    std::string bytes(100000, 'x');
    // The leading NUL byte shows that the file round trip is byte-exact and does not stop at a
    // terminator.
    bytes[0] = '\0';
    TMemoryStream out;
    out.Write(bytes.data(), static_cast<int64_t>(bytes.size()));
    out.SaveToFile(name);
    TMemoryStream in;
    in.LoadFromFile(name);
    EXPECT_EQ(in.Position(), 0);
    ASSERT_EQ(in.Size(), static_cast<int64_t>(bytes.size()));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(in.Memory()), bytes.size()), bytes);
    std::filesystem::remove(path);
    EXPECT_THROW(in.LoadFromFile(name), EInOutError);
    EXPECT_THROW(in.LoadFromFile(u"/"), EInOutError);
    EXPECT_THROW(out.SaveToFile(u"/no/such/folder/file"), EInOutError);
}

TEST(FormatFloat, TenDigitField) {
    EXPECT_EQ(FormatFloat(u"0000000000", 1234), u"0000001234");
    EXPECT_EQ(FormatFloat(u"0000000000", 9999999999.0), u"9999999999");
    // A value wider than the ten zeros is written in full, not cut down.
    EXPECT_EQ(FormatFloat(u"0000000000", 12345678901.0), u"12345678901");
}
