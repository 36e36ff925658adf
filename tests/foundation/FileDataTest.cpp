/*
 * Tests for TFileData, a document tree whose Root node can hold an XML declaration and DOCTYPE
 * nodes ahead of ordinary members. SetDeclaration and SetDoctype build those header nodes as
 * children that carry attributes. GetDocumentElement finds the member named by the first DOCTYPE.
 * Copying must rebuild the tree, with parent pointers aimed at the copy's own Root.
 */
#include "foundation/FileData.h"

#include <gtest/gtest.h>

#include "MessageBoxCapture.h"

using namespace orvik::file;

TEST(FileData, NewDocumentHasAnEmptyRoot) {
    TFileData document;
    EXPECT_EQ(document.Root.Kind, TNodeKind::Root);
    EXPECT_EQ(document.Root.Name, u"");
    EXPECT_TRUE(document.Root.Children.empty());
    EXPECT_EQ(document.GetDocumentElement(), nullptr);
}

TEST(FileData, DeclarationIsTheFirstChild) {
    TFileData document;
    document.SetDeclaration(1, 0, TFileEncoding::Utf8);
    ASSERT_EQ(document.Root.Children.size(), 1u);
    const TNode& declaration = *document.Root.Children[0];
    EXPECT_EQ(declaration.Name, u"xml");
    EXPECT_EQ(declaration.Kind, TNodeKind::XmlDeclaration);
    EXPECT_EQ(declaration.GetStr(), u"");
    // The version is the major and minor numbers joined by a dot, so (1, 0) gives 1.0 and (-1, 5)
    // below gives -1.5.
    EXPECT_EQ(declaration.Attributes.ToString(), u"version=\"1.0\" encoding=\"utf-8\"");

    TFileData made(-1, 5, TFileEncoding::ShiftJis);
    EXPECT_EQ(made.Root.Children[0]->Attributes.ToString(), u"version=\"-1.5\" encoding=\"shift_jis\"");
}

TEST(FileData, EncodingNames) {
    const struct {
        uint32_t encoding;
        const char16_t* name;
    } cases[] = {{0, u"utf-16"},    {1, u"utf-16"}, {2, u"utf-16be"}, {3, u"utf-8"}, {4, u"utf-7"},
                 {5, u"shift_jis"}, {6, u"jis"},    {7, u"euc_jp"},   {8, u"utf-16"}};
    // Codes 0, 1 and 8 all give utf-16, so declarations built from any of them carry the same
    // encoding attribute.
    for (const auto& c : cases) {
        TFileData document;
        document.SetDeclaration(1, 0, static_cast<TFileEncoding>(c.encoding));
        EXPECT_EQ(document.Root.Children[0]->Attributes.Get(u"encoding"), c.name) << c.encoding;
    }
}

TEST(FileData, DeclarationGoesBeforeOtherMembersAndIsUpdatedInPlace) {
    TFileData document;
    document.Root.AddObject(u"member");
    document.SetDeclaration(1, 0, TFileEncoding::Utf8);
    // The second call rewrites the attributes of the declaration already at index 0 instead of
    // adding a node, so the count stays at two.
    document.SetDeclaration(2, 1, TFileEncoding::EucJp);
    ASSERT_EQ(document.Root.Children.size(), 2u);
    EXPECT_EQ(document.Root.Children[0]->Attributes.ToString(), u"version=\"2.1\" encoding=\"euc_jp\"");
    EXPECT_EQ(document.Root.Children[1]->Name, u"member");

    TFileData later;  // an "xml" child that is not first is not the declaration
    later.Root.AddObject(u"member");
    later.Root.AddStr(u"xml", u"");
    // The stray xml node sits at index 1, so a fresh declaration is inserted in front of it and
    // the tree grows to three children.
    later.SetDeclaration(1, 0, TFileEncoding::Utf8);
    EXPECT_EQ(later.Root.Children.size(), 3u);
    EXPECT_EQ(later.Root.Children[0]->Kind, TNodeKind::XmlDeclaration);
}

TEST(FileData, DeclarationOnARootNodeKeepsItsKind) {
    // MessageBoxCapture records each message box shown while it lives. One box is expected here
    // for a first child named xml whose kind is Root, yet the version attribute is still written
    // onto that node.
    MessageBoxCapture boxes;
    TFileData document;
    auto stray = std::make_shared<TNode>();
    stray->Name = u"xml";
    document.Root.AddChild(stray);
    document.SetDeclaration(1, 0, TFileEncoding::Utf8);
    EXPECT_EQ(stray->Kind, TNodeKind::Root);
    EXPECT_EQ(boxes.Shown.size(), 1u);
    EXPECT_EQ(stray->Attributes.Get(u"version"), u"1.0");
}

TEST(FileData, DoctypeNamesTheDocumentElement) {
    TFileData document;
    document.SetDoctype(u"page.dtd", u"html");
    // A second SetDoctype appends another DOCTYPE node instead of replacing the first, and the
    // lookup keeps using the first one.
    document.SetDoctype(u"other.dtd", u"head");
    ASSERT_EQ(document.Root.Children.size(), 2u);
    const TNode& doctype = *document.Root.Children[0];
    EXPECT_EQ(doctype.Name, u"DOCTYPE");
    EXPECT_EQ(doctype.Kind, TNodeKind::Doctype);
    EXPECT_EQ(doctype.Attributes.ToString(), u"html SYSTEM \"page.dtd\"");
    EXPECT_EQ(document.GetDocumentElement(), nullptr);

    document.Root.AddObject(u"head");
    TNode* html = document.Root.AddObject(u"html");
    EXPECT_EQ(document.GetDocumentElement(), html);  // the first DOCTYPE wins
    // The children are doctype, doctype, head and html, so index 3 removes html and the lookup
    // then finds nothing.
    document.Root.RemoveChildAt(3);
    EXPECT_EQ(document.GetDocumentElement(), nullptr);
}

TEST(FileData, DocumentElementLookupEdges) {
    TFileData document;
    TNode* doctype = document.Root.AddStr(u"doctype", u"");
    doctype->Kind = TNodeKind::Doctype;
    // The lookup takes the element name from this node's attributes, so parsing the bare word body
    // makes it look for a member named body.
    doctype->Attributes.Parse(u"body");
    TNode* body = document.Root.AddObject(u"body");
    EXPECT_EQ(document.GetDocumentElement(), body);  // the name is matched in any letter case

    // With no attribute entries there is no name to match, so the result is null even though body
    // still exists.
    doctype->Attributes.Entries.clear();
    EXPECT_EQ(document.GetDocumentElement(), nullptr);
    doctype->Kind = TNodeKind::String;  // a node named DOCTYPE of another kind does not count
    doctype->Attributes.Parse(u"body");
    EXPECT_EQ(document.GetDocumentElement(), nullptr);
}

TEST(FileData, CopiesAreIndependentTrees) {
    TFileData source;
    source.Root.AddStr(u"a", u"1");
    TFileData copy(source);
    copy.Root.AddStr(u"b", u"2");
    EXPECT_EQ(source.Root.Children.size(), 1u);
    // The copy's children must point to the copy's Root, not the source's, or walking up through
    // Parent would reach the other tree.
    EXPECT_EQ(copy.Root.Children[0]->Parent, &copy.Root);

    TFileData assigned;
    assigned = copy;
    TFileData& same = assigned;
    // Assigning a document to itself through a reference must keep both children and the Root
    // kind.
    assigned = same;
    EXPECT_EQ(assigned.Root.Children.size(), 2u);
    EXPECT_EQ(assigned.Root.Kind, TNodeKind::Root);
}
