#pragma once
// Reading a structured-data document from JSON text and writing it as
// indented JSON text (CR LF line breaks).
//
// Reading: the outermost object is the document's root; objects and arrays
// become object and array nodes, strings string nodes, true and false bool
// nodes, numbers without fraction and exponent that fit 32 bits integer
// nodes, and all other numbers double nodes (so that a number is written back
// as a number; beyond 15 significant digits it is rounded, as every double
// the writer prints); null adds nothing, and its member name goes with it.
// Malformed text raises EJsonReaderException; a text that does not begin
// with an object gives false and changes nothing.
//
// Writing: root and object nodes as objects, the array kinds as arrays, the
// value kinds as string, bool, integer and double values; declaration,
// DOCTYPE and reserved nodes are left out. A value node with children outside
// an array throws EProgrammingError; a child of an object without a name (also one read
// from an empty member name) makes the JSON writer raise EJsonWriterException.
//
// Neither direction recurses: a document of any depth is read and written.
// Writing raises EJsonWriterException when the text would grow beyond
// MaxTextLength characters (indented text grows with the square of the
// depth: 5,000 levels take some 50 million characters, 100,000 levels some
// 20 billion), before it has taken more memory than that.

#include "foundation/BasicIo.h"
#include "platform/JsonTextWriter.h"

namespace orvik::json_io {

class TJsonIo : public file::TBasicIo {
public:
    TJsonIo(file::TFileData* data, int indentation);

    bool Read(TStrings* lines) override;
    // An encoding of Detect becomes Utf8.
    bool Write(TStrings* lines, file::TFileEncoding* encoding) override;
    // Writes one node and its whole subtree; false for a node of no valid
    // kind met as an object member or as the node itself.
    bool WriteNode(TJsonTextWriter& writer, file::TNode* node, bool inArray);

    using file::TBasicIo::LoadFromFile;
    using file::TBasicIo::LoadFromFileChecked;
    using file::TBasicIo::LoadFromStream;
    using file::TBasicIo::SaveToFile;
    using file::TBasicIo::SaveToFileChecked;
    using file::TBasicIo::SaveToStream;

    // The whole sequence for one call, with an indentation of 2; false for no
    // lines, no stream or no document.
    static bool WriteToStrings(TStrings* lines, file::TFileData* data);
    static bool LoadFromStream(TMemoryStream* stream, file::TFileData* data, file::TFileEncoding encoding);
    static bool SaveToStream(TMemoryStream* stream, file::TFileData* data, file::TFileEncoding encoding);
    static bool LoadFromFile(const UnicodeString& fileName, file::TFileData* data, file::TFileEncoding encoding);
    // TBasicIo::LoadFromFileChecked; Missing for no document.
    static file::TLoadResult LoadFromFileChecked(const UnicodeString& fileName, file::TFileData* data,
                                                 file::TFileEncoding encoding, int64_t maxBytes);
    static bool SaveToFile(const UnicodeString& fileName, file::TFileData* data, file::TFileEncoding encoding);
    // SaveToFile, answering why it failed (TBasicIo::SaveToFileChecked).
    static TSaveOutcome SaveToFileChecked(const UnicodeString& fileName, file::TFileData* data,
                                          file::TFileEncoding encoding);

    int Indentation;
    // The longest text Write produces, in UTF-16 code units.
    size_t MaxTextLength = TJsonTextWriter::DefaultMaxLength;
};

}  // namespace orvik::json_io
