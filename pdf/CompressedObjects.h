#pragma once
// Objects inside compressed object streams, for the edit: the streams that
// hold what it rewrites (the catalog, its viewer preferences), decoded with
// the numbers that change with them, and the streams it only reads from (a
// form's fields), decoded once each. Every stream is found through the
// index's entry for it.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pdf/ObjectStream.h"
#include "pdf/PdfRefusal.h"
#include "pdf/PdfResult.h"
#include "pdf/PositionBook.h"
#include "pdf/SplicedFile.h"
#include "pdf/XrefEntry.h"
#include "pdf/XrefIndex.h"

class TCompressedObjects {
public:
    // A stream the edit rewrites: its object number, decoded data, where
    // the data stands and its length as loaded, and its /Length and /First
    // among the index's numbers.
    struct TRecord {
        int64_t ObjectNumber = 0;
        TObjectStream Data;
        int64_t DataPosition = 0;
        int64_t OldDataLength = 0;
        size_t LengthNumber = 0;
        size_t FirstNumber = 0;
    };

    // Reads file's streams as index lists them; book says which ranges the
    // edit keeps. All outlive this.
    TCompressedObjects(const TSplicedFile& file, TXrefIndex& index, const TPositionBook& book)
        : File(file), Index(index), Book(book) {}

    // Forgets every stream read.
    void Clear();
    // Reads the stream that holds entry's (Compressed) object to rewrite it,
    // unless read already, and checks that it lists the object at the
    // entry's index, once only, as one dictionary; what names the object in
    // a refusal. Kind None when it does; else the refusal (Encrypted, or as
    // the stream cannot be read).
    TPdfRefusal LoadForEdit(const TXrefEntry& entry, const std::string& what);
    // The dictionary text of an object inside a stream loaded for the edit,
    // and its position counted from the object's start.
    struct TDictionary {
        std::string Text;
        int64_t Position = 0;
    };
    // Nothing when the object is not one well-formed dictionary there.
    std::optional<TDictionary> Dictionary(const TXrefEntry& entry) const;
    // The value of an object inside a stream, only to be read (from a
    // stream loaded for the edit, as it stands there); the refusal when the
    // stream or the object cannot be read.
    TPdfResult<std::string> ObjectText(const TXrefEntry& entry);
    // The stream loaded for the edit with that object number; nullptr when none.
    TRecord* Find(int64_t number);
    const TRecord* Find(int64_t number) const;
    // The streams loaded for the edit, in the order loaded.
    std::vector<TRecord>& Edited() { return Records; }

private:
    // Reads record's stream (ObjectNumber set) through its own entry: header
    // "N G obj", stream dictionary, data up to "endstream", decoded and its
    // header checked. Its /Length and /First become index numbers. Kind None
    // when read; else the refusal (BrokenXref, MalformedObject, TooLarge,
    // UnsupportedFilter).
    TPdfRefusal Load(TRecord& record);

    const TSplicedFile& File;
    TXrefIndex& Index;
    const TPositionBook& Book;
    std::vector<TRecord> Records;
    std::map<int64_t, TObjectStream> Read;
};
