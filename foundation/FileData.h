#pragma once
// A structured document: one root node that owns the whole tree, plus the
// XML declaration and DOCTYPE nodes for XML-style documents.

#include <cstdint>

#include "foundation/FileEncoding.h"
#include "foundation/Node.h"
#include "platform/UnicodeString.h"

namespace orvik::file {

class TFileData {
public:
    TFileData() = default;
    TFileData(int32_t major, int32_t minor, TFileEncoding encoding);
    // Copies the whole tree; the node values are shared with the source.
    TFileData(const TFileData& source) : Root(nullptr, source.Root) {}
    TFileData& operator=(const TFileData& source);
    virtual ~TFileData() = default;

    // Creates or updates the declaration node "xml" (version, encoding),
    // which stands as the root's first child.
    void SetDeclaration(int32_t major, int32_t minor, TFileEncoding encoding);
    // Appends a DOCTYPE node whose attributes are read from
    // 'rootName SYSTEM "systemId"'.
    void SetDoctype(const UnicodeString& systemId, const UnicodeString& rootName);
    // The root's child that the first DOCTYPE node names; null when none.
    TNode* GetDocumentElement();

    // The name written into the declaration for an encoding.
    static UnicodeString EncodingName(TFileEncoding encoding);

    TNode Root;
};

}  // namespace orvik::file
