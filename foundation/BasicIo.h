#pragma once
// The text side of reading and writing a structured-data document: a file or
// stream becomes text lines in a given or detected encoding for the
// subclass's Read, and the lines of its Write are stored in an encoding, files
// through a safe save with a ".bak" backup. The subclass decides the syntax.
//
// Detection reads the first bytes: byte-order marks, UTF-16 forms of "<" and
// " ", UTF-7's "+A", then a byte-pattern guess tuned to Japanese text, then a
// leading XML declaration.

#include <cstdint>
#include <span>

#include "foundation/FileEncoding.h"
#include "platform/MemoryStream.h"
#include "platform/SaveOutcome.h"
#include "platform/StringList.h"
#include "platform/UnicodeString.h"

namespace orvik::file {

class TFileData;
class TNode;

// What loading a file or a stream came to.
enum class TLoadResult {
    Loaded,        // Read built the document
    Missing,       // no file of that name (or no stream)
    Denied,        // there, but this user may not read it
    Unreadable,    // there, but not a regular file, or it cannot be read
    TooLarge,      // beyond the size allowed: nothing of it was read
    Undecodable,   // no valid encoding, none detected, or bytes that do not decode
    NotADocument,  // Read refused the text (JSON: it does not begin with an object)
    Malformed,     // Read raised: the text's syntax is broken
};

class TBasicIo {
public:
    explicit TBasicIo(TFileData* data);
    virtual ~TBasicIo() = default;
    TBasicIo(const TBasicIo&) = delete;
    TBasicIo& operator=(const TBasicIo&) = delete;

    // Builds the tree under Root from the lines; true on success.
    virtual bool Read(TStrings* lines) = 0;
    // Replaces the lines by the text of the tree; may settle the encoding.
    virtual bool Write(TStrings* lines, TFileEncoding* encoding) = 0;

    // Decodes the stream from its position to its end and reads it. False
    // for no stream, an encoding that is invalid or cannot be detected, and
    // bytes that do not decode; then Read is not called. Exceptions of Read
    // pass to the caller.
    bool LoadFromStream(TMemoryStream* stream, TFileEncoding encoding);
    // Writes the text at the stream's position. False for no stream, Write
    // reporting false and an encoding still invalid after Write; nothing is
    // written then. Exceptions of Write pass to the caller.
    bool SaveToStream(TMemoryStream* stream, TFileEncoding encoding);
    bool LoadFromFile(const UnicodeString& fileName, TFileEncoding encoding);
    // LoadFromStream and LoadFromFile for a caller that must tell a damaged
    // text from a missing one: they answer why nothing was read instead of
    // false, and catch Read's exceptions (Exception and its descendants). A
    // file beyond maxBytes is refused by its size, before it is read. On any
    // answer but Loaded the document may hold part of the text.
    TLoadResult LoadFromStreamChecked(TMemoryStream* stream, TFileEncoding encoding);
    TLoadResult LoadFromFileChecked(const UnicodeString& fileName, TFileEncoding encoding, int64_t maxBytes);
    // Through a temporary file; an existing file becomes the ".bak" backup.
    bool SaveToFile(const UnicodeString& fileName, TFileEncoding encoding);
    // SaveToFile, answering why it failed: the text could not be made
    // (SaveToStream's false), or the safe save's reason. Exceptions of
    // Write pass to the caller.
    TSaveOutcome SaveToFileChecked(const UnicodeString& fileName, TFileEncoding encoding);

    // The encoding of the stream's first 256 bytes, Detect when none is
    // recognised; the stream is left after what was read.
    static TFileEncoding DetectEncoding(TMemoryStream* stream);
    // Shift_JIS (or ISO-2022-JP on ESC $ B), UTF-8 or EUC-JP by the bytes
    // that start characters at 0..n-3; Detect when all three fail.
    static TFileEncoding GuessEncoding(std::span<const uint8_t> window);
    // The encoding that a leading <?xml ... encoding="..."?> names.
    static TFileEncoding EncodingFromXmlDeclaration(std::span<const uint8_t> window);

    // Whether two zero-terminated byte strings are equal.
    static bool EqualBytes(const char* a, const char* b);
    // Whether the n bytes after lead are all UTF-8 continuation bytes.
    static bool FollowedByContinuationBytes(const uint8_t* lead, int n);

protected:
    TFileData* FileData;  // borrowed
    TNode* Root;          // FileData's root node
};

}  // namespace orvik::file
