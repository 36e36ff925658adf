#pragma once
// Reading a structured-data document from JSON text and writing it as
// indented JSON text (CR LF line breaks).
//
// Reading: the outermost object is the document's root; objects and arrays
// become object and array nodes, strings string nodes, true and false bool
// nodes, numbers without fraction and exponent integer nodes (32-bit, else
// 64-bit, else double: never cut) and other numbers double nodes; null adds
// nothing, and its member name goes with it. Malformed text raises
// EJsonReaderException; a text that does not begin with an object gives false
// and changes nothing.
//
// Writing: root and object nodes as objects, the array kinds as arrays, the
// value kinds as string, bool, integer and double values; declaration,
// DOCTYPE and reserved nodes are left out. A value node with children outside
// an array throws false; a child of an object without a name (also one read
// from an empty member name) makes the JSON writer raise EJsonWriterException.
//
// Neither direction recurses: a document of any depth is read; writing
// stops with EJsonWriterException beyond the writer's nesting limit
// (TJsonTextWriter::MaxDepth), where indented text would grow too large.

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
    using file::TBasicIo::LoadFromStream;
    using file::TBasicIo::SaveToFile;
    using file::TBasicIo::SaveToStream;

    // The whole sequence for one call, with an indentation of 2; false for no
    // lines, no stream or no document.
    static bool WriteToStrings(TStrings* lines, file::TFileData* data);
    static bool LoadFromStream(TMemoryStream* stream, file::TFileData* data, file::TFileEncoding encoding);
    static bool SaveToStream(TMemoryStream* stream, file::TFileData* data, file::TFileEncoding encoding);
    static bool LoadFromFile(const UnicodeString& fileName, file::TFileData* data, file::TFileEncoding encoding);
    static bool SaveToFile(const UnicodeString& fileName, file::TFileData* data, file::TFileEncoding encoding);

    int Indentation;
};

}  // namespace orvik::json_io
