/*
 * Builds and queries the top-level nodes of a document tree. The declaration is kept as the root's
 * first child, DOCTYPE nodes are appended after the existing children, and the document element is
 * looked up by the name the first DOCTYPE carries. The version constructor calls SetDeclaration,
 * so a document built that way starts with its declaration. Assignment replaces only the Root
 * tree.
 */
#include "foundation/FileData.h"

#include "platform/SysUtils.h"

namespace orvik::file {

namespace {

const UnicodeString DeclarationName = u"xml";
const UnicodeString DoctypeName = u"DOCTYPE";

}  // namespace

TFileData::TFileData(int32_t major, int32_t minor, TFileEncoding encoding) { SetDeclaration(major, minor, encoding); }

TFileData& TFileData::operator=(const TFileData& source) {
    // A self-assignment is skipped, so Root is never assigned from itself.
    if (&source != this) Root = source.Root;
    return *this;
}

// Detect and Utf16 both give "utf-16", and so does any value outside the listed cases, since they
// fall through to the return after the switch.
UnicodeString TFileData::EncodingName(TFileEncoding encoding) {
    switch (encoding) {
        case TFileEncoding::Utf16BE: return u"utf-16be";
        case TFileEncoding::Utf8: return u"utf-8";
        case TFileEncoding::Utf7: return u"utf-7";
        case TFileEncoding::ShiftJis: return u"shift_jis";
        case TFileEncoding::Jis: return u"jis";
        case TFileEncoding::EucJp: return u"euc_jp";
        case TFileEncoding::Detect:
        case TFileEncoding::Utf16: break;
    }
    return u"utf-16";
}

// Only the first child is looked at: a declaration elsewhere in the list is
// not the document's declaration.
void TFileData::SetDeclaration(int32_t major, int32_t minor, TFileEncoding encoding) {
    const UnicodeString encodingName = EncodingName(encoding);
    TNode* declaration = nullptr;
    // A first child already named "xml" is reused, so a second call updates that node instead of
    // adding another. Any other first child gets a new node inserted in front of it.
    if (Root.Children.empty())
        declaration = Root.AddChild(DeclarationName, TNodeDataType::Str);
    else if (Root.Children.front()->Name == DeclarationName)
        declaration = Root.Children.front().get();
    else
        declaration = Root.InsertChild(0, DeclarationName, TNodeDataType::Str);
    // The kind is set even on a reused node, so an "xml" child of another kind becomes the
    // declaration.
    declaration->ChangeKind(TNodeKind::XmlDeclaration);
    // Major 1 and minor 0 give the version text "1.0".
    declaration->Attributes.Set(u"version", IntToStr(major) + u"." + IntToStr(minor));
    declaration->Attributes.Set(u"encoding", encodingName);
}

void TFileData::SetDoctype(const UnicodeString& systemId, const UnicodeString& rootName) {
    // Each call appends one more DOCTYPE node; GetDocumentElement reads only the first.
    TNode* doctype = Root.AddChild(DoctypeName, TNodeDataType::Str);
    doctype->ChangeKind(TNodeKind::Doctype);
    // A rootName of doc and a systemId of a.dtd give the text doc SYSTEM "a.dtd".
    doctype->Attributes.Parse(rootName + u" SYSTEM \"" + systemId + u"\"");
}

// A DOCTYPE node without attributes names no element: the result is null.
TNode* TFileData::GetDocumentElement() {
    UnicodeString elementName;
    for (const auto& child : Root.Children) {
        // The name is compared upper-cased, so "doctype" also matches. The search stops at the
        // first match even when that node has no attributes.
        if (child->Kind == TNodeKind::Doctype && child->Name.UpperCase() == DoctypeName) {
            const auto& entries = child->Attributes.Entries;
            if (!entries.empty()) elementName = entries.front().Name;
            break;
        }
    }
    // An empty name gives null without any lookup.
    return elementName.IsEmpty() ? nullptr : Root.FindChild(elementName);
}

}  // namespace orvik::file
