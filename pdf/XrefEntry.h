#pragma once
// One entry of the file's cross-reference data: a line of a classic table
// (with the file position of its 20-byte line, so that its first field can be
// rewritten in place) or a row of a cross-reference stream.

#include <cstdint>

// What an entry says of its object. A table line's kind byte 'n' is InUse and
// 'f' Free; a stream row's type 0 is Free, 1 InUse, 2 Compressed. Any other
// byte or type is Unknown: a reader treats such an object as present but
// cannot read it, so the edit refuses it wherever it needs the object.
enum class TXrefEntryKind : uint8_t { Free, InUse, Compressed, Unknown };

// Where an entry was read: its table line stands in the file; a stream's row
// is encoded with its stream's data.
enum class TXrefEntrySource : uint8_t { TableLine, StreamRow };

struct TXrefEntry {
    int32_t ObjectNumber = -1;
    // InUse: byte offset of the object's header line; Free: the number of the
    // next free object; Compressed: the number of the object stream that
    // holds it.
    int64_t Offset = 0;
    // TableLine only: the file position of the entry's line.
    int64_t EntryPosition = 0;
    // InUse, Free: the generation; Compressed: the object's index in its stream.
    int32_t Generation = 0;
    TXrefEntryKind Kind = TXrefEntryKind::InUse;
    TXrefEntrySource Source = TXrefEntrySource::TableLine;
};
