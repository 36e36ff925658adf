#pragma once
// The run-time library's memory stream: a growable byte buffer with a
// position. Memory is not zero-filled on growth, so loading a large file
// touches each byte once.

#include <cstdint>
#include <cstdlib>

#include "platform/UnicodeString.h"

class TMemoryStream {
public:
    TMemoryStream() = default;
    ~TMemoryStream();
    TMemoryStream(const TMemoryStream&) = delete;
    TMemoryStream& operator=(const TMemoryStream&) = delete;

    // Replaces the content by the whole file; position 0. Raises EInOutError.
    void LoadFromFile(const UnicodeString& path);
    // Creates or truncates the file and writes the whole content, whatever
    // the position. Raises EInOutError.
    void SaveToFile(const UnicodeString& path) const;

    // Copies up to count bytes from the position on; answers how many it
    // copied (none when the position lies outside the data).
    int64_t Read(void* buffer, int64_t count);
    // Writes at the position, overwriting and extending; answers count.
    int64_t Write(const void* buffer, int64_t count);
    // Copies count bytes from source's position on (count 0: the whole source
    // from its start), through a buffer of bufferSize bytes. Raises
    // EInOutError when source holds fewer bytes.
    int64_t CopyFrom(TMemoryStream& source, int64_t count, int64_t bufferSize = 0);

    int64_t Position() const { return position_; }
    void SetPosition(int64_t position) { position_ = position; }
    int64_t Size() const { return size_; }
    // Sets the size, keeping the content up to it; the position is kept
    // within the new size.
    void SetSize(int64_t size);
    void Clear();

    uint8_t* Memory() { return data_; }
    const uint8_t* Memory() const { return data_; }

private:
    void Reserve(int64_t capacity);
    void AdviseHugePages();

    uint8_t* data_ = nullptr;
    int64_t size_ = 0;
    int64_t capacity_ = 0;
    int64_t position_ = 0;
};
