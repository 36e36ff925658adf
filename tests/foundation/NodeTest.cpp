/*
 * Tests TNode, a tree node with a name, a kind, a value in Data, attributes and children whose
 * Parent points back to it. Setters usually set the kind from the value's type, but a root refuses
 * the change and shows a message box. Copies deep-copy children and attributes but share the value
 * until a setter of another type replaces it. The cases also cover builders and appenders that
 * require a matching array kind, and child getters with their defaults. They also cover list
 * editing, searches by name, cycle refusal, EProgrammingError for refused types, and trees too
 * deep to walk by recursion.
 */
#include "foundation/Node.h"
#include "foundation/ProgrammingError.h"

#include <gtest/gtest.h>

#include "MessageBoxCapture.h"
#include "foundation/NullValues.h"

using namespace orvik;
using namespace orvik::file;

namespace {

// The exact text the refusal box must carry.
const UnicodeString RootKindMessage = u"rootのタイプを変更してはなりません";

// A node below a root, holding an object with the members a, b and c.
struct ObjectTree {
    TNode root;
    // Declared after root because it is initialised from root.AddObject, and the node lives in
    // root's children.
    TNode* object = root.AddObject(u"obj");
    ObjectTree() {
        object->AddStr(u"a", u"1");
        object->AddInt(u"b", 2);
        object->AddBool(u"c", true);
    }
};

// Joins child names, each followed by a semicolon, so order and duplicates show; no children give
// empty text.
UnicodeString NamesOf(const TNode& node) {
    UnicodeString names;
    for (const auto& child : node.Children) names += child->Name + u";";
    return names;
}

}  // namespace

TEST(Node, NewRootIsAnEmptyStringRoot) {
    TNode root;
    EXPECT_EQ(root.Kind, TNodeKind::Root);
    EXPECT_EQ(root.Parent, nullptr);
    EXPECT_EQ(root.Name, u"");
    EXPECT_EQ(root.GetStr(), u"");
    EXPECT_TRUE(root.Children.empty());
    EXPECT_TRUE(root.Attributes.Entries.empty());
    // A missing child yields the given default, empty here and then dflt.
    EXPECT_EQ(root.GetChildStr(u"mode", u""), u"");
    EXPECT_EQ(root.GetChildStr(u"mode", u"dflt"), u"dflt");
}

TEST(Node, RootKeepsItsKindAndTellsTheUser) {
    MessageBoxCapture boxes;
    TNode root;
    // Setting a bool on the root shows one box with an empty caption and MB_OK, which the capture
    // records.
    root.SetBool(true);
    EXPECT_EQ(root.Kind, TNodeKind::Root);
    EXPECT_TRUE(root.GetBool());  // the value is stored before the kind is refused
    ASSERT_EQ(boxes.Shown.size(), 1u);
    EXPECT_EQ(boxes.Shown[0].Text, RootKindMessage);
    EXPECT_EQ(boxes.Shown[0].Caption, u"");
    EXPECT_EQ(boxes.Shown[0].Type, MB_OK);

    root.SetStr(u"x");                            // keeps the kind without a message
    root.SetValueText(u"5", TNodeDataType::Int);  // sets the kind directly
    EXPECT_EQ(root.Kind, TNodeKind::Int);
    EXPECT_EQ(root.GetInt(), 5);
    // Only the refused SetBool showed a box.
    EXPECT_EQ(boxes.Shown.size(), 1u);
}

TEST(Node, SettersGiveTheKindOfTheirType) {
    MessageBoxCapture boxes;
    ObjectTree tree;
    TNode& object = *tree.object;
    // SetStr keeps an object's kind, while SetBool turns it into a bool and keeps the three
    // children.
    object.SetStr(u"text");
    EXPECT_EQ(object.Kind, TNodeKind::Object);
    object.SetBool(true);
    EXPECT_EQ(object.Kind, TNodeKind::Bool);
    EXPECT_EQ(object.Children.size(), 3u);
    object.SetStr(u"again");
    // From a bool kind, SetStr does switch to string.
    EXPECT_EQ(object.Kind, TNodeKind::String);

    const struct {
        void (*set)(TNode&);
        TNodeKind kind;
        TNodeDataType type;
    } cases[] = {
        {[](TNode& n) { n.SetBool(false); }, TNodeKind::Bool, TNodeDataType::Bool},
        {[](TNode& n) { n.SetInt(3); }, TNodeKind::Int, TNodeDataType::Int},
        {[](TNode& n) { n.SetInt64(4); }, TNodeKind::String, TNodeDataType::Int64},
        {[](TNode& n) { n.SetFixFloat(1.5, 1); }, TNodeKind::String, TNodeDataType::FixFloat},
        {[](TNode& n) { n.SetFloat(2.5); }, TNodeKind::Float, TNodeDataType::Float},
        {[](TNode& n) { n.SetStr(u"s"); }, TNodeKind::String, TNodeDataType::Str},
    };
    // Nodes have no 64-bit or fixed-point kind, so those types keep the string kind while the data
    // type changes.
    for (const auto& c : cases) {
        c.set(object);
        EXPECT_EQ(object.Kind, c.kind);
        EXPECT_EQ(static_cast<uint32_t>(object.Data->DataType), static_cast<uint32_t>(c.type));
    }
    // The object is not a root, so no box is shown.
    EXPECT_TRUE(boxes.Shown.empty());
}

TEST(Node, SetterOfTheSameTypeWritesInPlace) {
    TNode root;
    TNode* node = root.AddStr(u"n", u"text");
    // Int64 data on a string node keeps the string kind.
    node->SetInt64(4294967296LL);
    EXPECT_EQ(node->Kind, TNodeKind::String);
    const TNodeData* value = node->Data.get();
    // A setter of the type already held writes into the same data object.
    node->SetInt64(7);
    EXPECT_EQ(node->Data.get(), value);
    EXPECT_EQ(node->GetInt64(), 7);
    node->SetDataType(TNodeDataType::Int64);  // always a fresh value
    EXPECT_NE(node->Data.get(), value);
    EXPECT_EQ(node->GetInt64(), NullInt64);
}

TEST(Node, CopiesShareTheValueUntilAnotherTypeIsWritten) {
    ObjectTree tree;
    TNode* source = tree.object->FindChild(u"a");
    TNode copy(nullptr, *source);
    // The copy shares the source's data object, so SetStr on the copy shows in the source. SetInt
    // needs another type, so it gives the copy its own data and leaves the source alone.
    copy.SetStr(u"changed");
    EXPECT_EQ(source->GetStr(), u"changed");
    copy.SetInt(5);
    EXPECT_EQ(source->GetStr(), u"changed");
    EXPECT_EQ(copy.GetInt(), 5);
}

TEST(Node, CopyIsDeepAndParentsPointIntoTheCopy) {
    ObjectTree tree;
    tree.object->Attributes.Set(u"k", u"v");
    tree.object->AddArray(u"list")->AppendStr(u"item");
    // Copying with a parent sets the copy's Parent to it and copies children, grandchildren and
    // attributes.
    TNode copy(&tree.root, *tree.object);
    EXPECT_EQ(copy.Parent, &tree.root);
    EXPECT_EQ(copy.Kind, TNodeKind::Object);
    EXPECT_EQ(NamesOf(copy), u"a;b;c;list;");
    EXPECT_EQ(copy.Attributes.Get(u"k"), u"v");
    TNode* list = copy.FindChild(u"list");
    EXPECT_NE(list, tree.object->FindChild(u"list"));
    // Each copied child points to its own copied parent, not to the source's.
    EXPECT_EQ(list->Parent, &copy);
    ASSERT_EQ(list->Children.size(), 1u);
    EXPECT_EQ(list->Children[0]->Parent, list);
    EXPECT_EQ(list->Children[0]->GetStr(), u"item");

    copy.AddStr(u"extra", u"");
    copy.Attributes.Set(u"k", u"w");
    // Changes to the copy leave the source with its four children and its attribute.
    EXPECT_EQ(tree.object->Children.size(), 4u);
    EXPECT_EQ(tree.object->Attributes.Get(u"k"), u"v");
}

TEST(Node, AssignmentReplacesEverythingButTheParent) {
    ObjectTree tree;
    TNode other;
    TNode* target = other.AddArray(u"target");
    target->AppendStr(u"old");
    *target = *tree.object;
    // Assignment takes name, kind and children but keeps the target's own parent.
    EXPECT_EQ(target->Parent, &other);
    EXPECT_EQ(target->Name, u"obj");
    EXPECT_EQ(target->Kind, TNodeKind::Object);
    EXPECT_EQ(NamesOf(*target), u"a;b;c;");
    EXPECT_EQ(target->Children[0]->Parent, target);

    *target = *target;
    // Self-assignment leaves the children in place.
    EXPECT_EQ(NamesOf(*target), u"a;b;c;");

    // A source inside the target's own subtree is copied before it goes.
    TNode* inner = target->AddObject(u"inner");
    inner->AddStr(u"deep", u"d");
    *target = *inner;
    // The target took inner's name and children, though inner was one of its own children.
    EXPECT_EQ(target->Name, u"inner");
    EXPECT_EQ(NamesOf(*target), u"deep;");
    EXPECT_EQ(target->FindChild(u"deep")->GetStr(), u"d");

    target->CopyChildren(*tree.object);
    // CopyChildren replaces the children rather than appending to them, so deep is gone.
    EXPECT_EQ(NamesOf(*target), u"a;b;c;");
}

TEST(Node, FindChildIsExactAndTakesTheFirst) {
    TNode root;
    TNode* first = root.AddStr(u"mode", u"1");
    root.AddStr(u"mode", u"2");
    // Of two children named mode, the first is returned, and the match is exact and
    // case-sensitive.
    EXPECT_EQ(root.FindChild(u"mode"), first);
    EXPECT_EQ(root.FindChild(u"Mode"), nullptr);
    EXPECT_EQ(root.FindChild(u"mod"), nullptr);
}

TEST(Node, FindDescendantPrefersDirectChildrenThenEarlierSubtrees) {
    TNode root;
    TNode* a = root.AddObject(u"a");
    a->AddObject(u"x")->AddStr(u"name", u"under a, deep");
    TNode* direct = root.AddStr(u"name", u"direct");
    // A direct child wins over a deeper match in an earlier subtree.
    EXPECT_EQ(root.FindDescendant(u"name"), direct);

    TNode other;
    TNode* first = other.AddObject(u"a")->AddObject(u"g")->AddStr(u"x", u"under a");
    other.AddObject(u"b")->AddStr(u"x", u"under b");
    // After the direct children, subtrees are searched in order, so the x at depth 3 under a wins
    // over the x at depth 2 under b.
    EXPECT_EQ(other.FindDescendant(u"x"), first);
    EXPECT_EQ(other.FindDescendant(u"none"), nullptr);
}

TEST(Node, RefusedTypesThrowAProgrammingErrorAndChangeNothing) {
    TNode root;
    TNode* node = root.AddStr(u"n", u"keep");
    const auto bad = static_cast<TNodeDataType>(9);
    const auto expectError = [](auto action) {
        try {
            action();
            ADD_FAILURE() << "no exception";
        } catch (const orvik::EProgrammingError& error) {
            // The error carries a non-empty text.
            EXPECT_STRNE(error.what(), "") << "a window shows what went wrong";
        }
    };
    expectError([&] { root.AddValueText(u"x", u"1", bad); });
    // The type cast from 6 is refused here as well.
    expectError([&] { root.AddChild(u"x", static_cast<TNodeDataType>(6)); });
    expectError([&] { root.InsertChild(0, u"x", bad); });
    expectError([&] { node->SetDataType(bad); });
    expectError([&] { node->SetValueText(u"1", bad); });
    expectError([&] { TNode made(&root, bad, u"x"); });
    // Nine decimals are refused for fixed-point values, on set and get alike.
    expectError([&] { node->SetFixFloat(1.5, 9); });
    expectError([&] { node->GetFixFloat(9, 0); });
    // Even a missing child checks the decimals before the default is used.
    expectError([&] { root.GetChildFixFloat(u"missing", 9, 0); });
    // Nothing was added, and the node kept its kind and text.
    EXPECT_EQ(root.Children.size(), 1u);
    EXPECT_EQ(node->Kind, TNodeKind::String);
    EXPECT_EQ(node->GetStr(), u"keep");
}

// Nine or more digits throw after the child is appended: it stays in
// the list with its fresh fixed-point value.
TEST(Node, BuildersWithADoubleAppendBeforeMakingTheValue) {
    struct Case {
        const char* what;
        TNode* (*build)(TNode&);
    };
    const Case cases[] = {
        {"AddFixFloat", [](TNode& n) { return n.AddFixFloat(u"f", 1.25, 9); }},
        {"AppendFixFloat", [](TNode& n) { return n.AppendFixFloat(1.25, 12); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TNode root;
        TNode* array = root.AddArray(u"a");
        array->AppendStr(u"before");
        try {
            c.build(*array);
            ADD_FAILURE() << "no exception";
        } catch (const orvik::EProgrammingError&) {
        }
        // The child was appended before the raise, so the list holds two.
        ASSERT_EQ(array->Children.size(), 2u);
        const TNode& child = *array->Children.back();
        EXPECT_EQ(child.Parent, array);
        EXPECT_EQ(child.Kind, TNodeKind::String);
        ASSERT_EQ(child.Data->DataType, TNodeDataType::FixFloat);
        // The default's decimals and value are not used: the fresh value has 0 decimals and a null
        // value.
        const TFixFloat fresh = child.GetFixFloat(TFixFloat(2, 7, 0x202));
        EXPECT_EQ(fresh.Decimals, 0);
        EXPECT_TRUE(IsNullInt(fresh.Value));
        // A null with 0 decimals prints as ;0 in scaled form.
        EXPECT_EQ(child.GetText(), u";0");
    }
    TNode root;
    EXPECT_EQ(root.AddObject(u"o")->AppendFixFloat(1.25, 9), nullptr);  // the kind is tested first
}

TEST(Node, ArrayAppendersCheckTheArrayKind) {
    struct Appender {
        const char* what;
        TNode* (*append)(TNode&);
        TNodeKind arrayKind;
        TNodeKind itemKind;
    };
    const Appender appenders[] = {
        {"Str", [](TNode& n) { return n.AppendStr(u"s"); }, TNodeKind::Array, TNodeKind::String},
        {"Bool", [](TNode& n) { return n.AppendBool(true); }, TNodeKind::BoolArray, TNodeKind::Bool},
        {"Int", [](TNode& n) { return n.AppendInt(1); }, TNodeKind::IntArray, TNodeKind::Int},
        {"Int64", [](TNode& n) { return n.AppendInt64(1); }, TNodeKind::Array, TNodeKind::String},
        {"FixFloat", [](TNode& n) { return n.AppendFixFloat(TFixFloat(2, 125, 0x202)); }, TNodeKind::Array,
         TNodeKind::String},
        {"FixFloat double", [](TNode& n) { return n.AppendFixFloat(1.25, 2); }, TNodeKind::Array, TNodeKind::String},
        {"Float", [](TNode& n) { return n.AppendFloat(1.5); }, TNodeKind::FloatArray, TNodeKind::Float},
        {"Text Bool", [](TNode& n) { return n.AppendValueText(u"true", TNodeDataType::Bool); }, TNodeKind::BoolArray,
         TNodeKind::Bool},
        {"Text Int64", [](TNode& n) { return n.AppendValueText(u"5", TNodeDataType::Int64); }, TNodeKind::Array,
         TNodeKind::String},
        {"Kind object", [](TNode& n) { return n.AppendValueTextOfKind(u"x", TNodeKind::Object); }, TNodeKind::Array,
         TNodeKind::String},
        {"Kind int", [](TNode& n) { return n.AppendValueTextOfKind(u"3", TNodeKind::Int); }, TNodeKind::IntArray,
         TNodeKind::Int},
        {"Kind float", [](TNode& n) { return n.AppendValueTextOfKind(u"3", TNodeKind::Float); }, TNodeKind::FloatArray,
         TNodeKind::Float},
    };
    const TNodeKind containers[] = {TNodeKind::Array,      TNodeKind::BoolArray, TNodeKind::IntArray,
                                    TNodeKind::FloatArray, TNodeKind::Object,    TNodeKind::Invalid};
    for (const auto& appender : appenders) {
        // Each appender accepts one container kind, and objects and invalid nodes take none of
        // them.
        for (TNodeKind kind : containers) {
            TNode root;
            TNode* container = root.AddObject(u"c");
            // The kind is set directly so one container can stand for each kind.
            container->Kind = kind;
            TNode* item = appender.append(*container);
            if (kind != appender.arrayKind) {
                // A refused append returns null and adds no child.
                EXPECT_EQ(item, nullptr) << appender.what;
                EXPECT_TRUE(container->Children.empty()) << appender.what;
                continue;
            }
            ASSERT_NE(item, nullptr) << appender.what;
            ASSERT_EQ(container->Children.size(), 1u);
            EXPECT_EQ(container->Children[0].get(), item);
            // Array items get an empty name and the kind of their value.
            EXPECT_EQ(item->Name, u"") << appender.what;
            EXPECT_EQ(item->Kind, appender.itemKind) << appender.what;
            EXPECT_EQ(item->Parent, container);
        }
    }
    TNode root;
    TNode* array = root.AddArray(u"a");
    array->Kind = TNodeKind::Invalid;  // a refused type must not match a node of kind 0
    EXPECT_EQ(array->AppendValueText(u"x", static_cast<TNodeDataType>(6)), nullptr);
    array->Kind = TNodeKind::Array;
    // Reserved and out-of-range kinds give null instead of raising.
    EXPECT_EQ(array->AppendValueTextOfKind(u"x", TNodeKind::Reserved), nullptr);
    EXPECT_EQ(array->AppendValueTextOfKind(u"x", static_cast<TNodeKind>(14)), nullptr);
    EXPECT_TRUE(array->Children.empty());
}

TEST(Node, BuildersStoreTheirValues) {
    TNode root;
    EXPECT_EQ(root.AddObject(u"o")->Kind, TNodeKind::Object);
    EXPECT_EQ(root.AddArray(u"a")->Kind, TNodeKind::Array);
    EXPECT_EQ(root.AddStr(u"s", u"t")->GetStr(), u"t");
    EXPECT_TRUE(root.AddBool(u"b", true)->GetBool());
    EXPECT_EQ(root.AddInt(u"i", -3)->GetInt(), -3);
    EXPECT_EQ(root.AddInt64(u"l", 4294967296LL)->GetInt64(), 4294967296LL);
    EXPECT_EQ(root.AddFloat(u"f", 2.5)->GetFloat(), 2.5);
    const TFixFloat fixed = root.AddFixFloat(u"x", 1.25, 2)->GetFixFloat();
    EXPECT_EQ(fixed.Value, 125);
    EXPECT_EQ(fixed.Decimals, 2);
    TNode* scaled = root.AddValueText(u"v", u"1234;2", TNodeDataType::FixFloat);
    // A fixed-point value keeps the string kind and its scaled text.
    EXPECT_EQ(scaled->Kind, TNodeKind::String);
    EXPECT_EQ(scaled->GetText(), u"1234;2");
    EXPECT_EQ(root.AddValueText(u"n", u"12", TNodeDataType::Int)->Kind, TNodeKind::Int);
    // Builders append in call order.
    EXPECT_EQ(NamesOf(root), u"o;a;s;b;i;l;f;x;v;n;");
    for (const auto& child : root.Children) EXPECT_EQ(child->Parent, &root);
}

TEST(Node, OwnValueGettersFallBackWhenTheValueCannotBeRead) {
    TNode root;
    TNode* text = root.AddStr(u"t", u"abc");
    // Unreadable text gives each number type's null marker, and false for a bool.
    EXPECT_EQ(text->GetInt(), NullInt);
    EXPECT_EQ(text->GetInt64(), NullInt64);
    EXPECT_EQ(text->GetFloat(), NullFloat);
    EXPECT_FALSE(text->GetBool());
    // GetStr returns the text itself, not the default.
    EXPECT_EQ(text->GetStr(u"d"), u"abc");
    const TFixFloat none = text->GetFixFloat();
    EXPECT_EQ(none.Value, NullInt);
    // Without a default, the fixed-point read gives 0 decimals and a null value.
    EXPECT_EQ(none.Decimals, 0);
    const TFixFloat fallback = text->GetFixFloat(3, 42);
    // With a default, the unreadable text gives the default's 42 and 3 decimals.
    EXPECT_EQ(fallback.Value, 42);
    EXPECT_EQ(fallback.Decimals, 3);

    text->SetStr(u"1.55");
    const TFixFloat adopted = text->GetFixFloat();
    // Readable text adopts its own two decimals.
    EXPECT_EQ(adopted.Value, 155);
    EXPECT_EQ(adopted.Decimals, 2);
    EXPECT_EQ(text->GetFixFloat(1, 0).Value, 15);  // rescaled to the default's decimals by truncation
}

TEST(Node, ChildGettersUseTheDefaultOnlyForAMissingChild) {
    TNode root;
    root.AddStr(u"s", u"12");
    root.AddStr(u"empty", u"");
    root.AddInt(u"i", 7);

    UnicodeString text = u"untouched";
    // A missing child makes the Try read return false and leaves the output unchanged.
    EXPECT_FALSE(root.TryGetChildStr(u"missing", text));
    EXPECT_EQ(text, u"untouched");
    EXPECT_TRUE(root.TryGetChildStr(u"s", text));
    EXPECT_EQ(text, u"12");
    int32_t number = -1;
    EXPECT_FALSE(root.TryGetChildInt(u"missing", number));
    EXPECT_EQ(number, -1);
    // Child reads convert across types, so the text 12 reads as an int.
    EXPECT_TRUE(root.TryGetChildInt(u"s", number));
    EXPECT_EQ(number, 12);
    int64_t wide = -1;
    EXPECT_TRUE(root.TryGetChildInt64(u"i", wide));
    EXPECT_EQ(wide, 7);
    bool flag = false;
    // The int 7 reads as true.
    EXPECT_TRUE(root.TryGetChildBool(u"i", flag));
    EXPECT_TRUE(flag);
    double real = 0;
    EXPECT_TRUE(root.TryGetChildFloat(u"s", real));
    EXPECT_EQ(real, 12.0);
    TFixFloat fixed(2, 0, 0x202);
    // With adopt false, the two decimals stay, so 7 becomes 700.
    EXPECT_TRUE(root.TryGetChildFixFloat(u"i", fixed, false));
    EXPECT_EQ(fixed.Value, 700);
    EXPECT_FALSE(root.TryGetChildFixFloat(u"missing", fixed, true));

    EXPECT_EQ(root.GetChildStr(u"missing", u"d"), u"d");
    EXPECT_EQ(root.GetChildStr(u"empty", u"d"), u"d");  // the string value falls back on empty text
    EXPECT_EQ(root.GetChildStr(u"s", u"d"), u"12");
    EXPECT_EQ(root.GetChildInt(u"missing", 3), 3);
    EXPECT_EQ(root.GetChildInt(u"s", 3), 12);
    EXPECT_EQ(root.GetChildInt64(u"missing", 4), 4);
    EXPECT_EQ(root.GetChildBool(u"missing", true), true);
    EXPECT_EQ(root.GetChildFloat(u"missing", 1.5), 1.5);
    // The default is used only when the child is missing, so the present i gives 700.
    EXPECT_EQ(root.GetChildFixFloat(u"missing", 2, 5).Value, 5);
    EXPECT_EQ(root.GetChildFixFloat(u"i", 2, 5).Value, 700);
}

TEST(Node, ChildListEditing) {
    TNode root;
    root.AddStr(u"a", u"");
    root.AddStr(u"b", u"");
    // An index past the end is ignored.
    root.RemoveChildAt(2);
    EXPECT_EQ(NamesOf(root), u"a;b;");
    root.InsertChild(1, u"m", TNodeDataType::Str);
    root.InsertChild(99, u"z", TNodeDataType::Str);  // past the end: appended
    EXPECT_EQ(NamesOf(root), u"a;m;b;z;");
    root.RemoveChildAt(0);
    EXPECT_EQ(NamesOf(root), u"m;b;z;");

    auto shared = std::make_shared<TNode>(nullptr, TNodeDataType::Str, u"s");
    // Inserting a shared node returns it and sets its Parent.
    EXPECT_EQ(root.InsertChild(0, shared), shared.get());
    EXPECT_EQ(shared->Parent, &root);
    root.RemoveChildAt(0);  // still held here: it forgets the parent
    EXPECT_EQ(shared->Parent, nullptr);
    EXPECT_EQ(NamesOf(root), u"m;b;z;");

    root.ClearChildren();
    EXPECT_TRUE(root.Children.empty());
}

TEST(Node, SharedChildThatWouldMakeACycleIsRefused) {
    auto top = std::make_shared<TNode>(nullptr, TNodeDataType::Str, u"top");
    top->Kind = TNodeKind::Object;
    TNode* middle = top->AddObject(u"middle");
    // Adding an ancestor would make a cycle and returns null.
    EXPECT_EQ(middle->AddChild(top), nullptr);
    EXPECT_EQ(top->AddChild(top), nullptr);
    // A null node is refused as well.
    EXPECT_EQ(top->AddChild(nullptr), nullptr);
    EXPECT_TRUE(middle->Children.empty());
    // Only the middle child remains under top.
    EXPECT_EQ(top->Children.size(), 1u);
}

TEST(Node, ChildIteratorWalksOneName) {
    TNode root;
    TNode* first = root.AddStr(u"a", u"");
    root.AddStr(u"b", u"");
    TNode* third = root.AddStr(u"a", u"");
    TChildIterator it(&root, u"a");
    EXPECT_EQ(it.Current, first);
    // Position is one past the index of Current.
    EXPECT_EQ(it.Position, 1u);
    EXPECT_TRUE(it.Next());
    EXPECT_EQ(it.Current, third);
    EXPECT_FALSE(it.Next());
    EXPECT_EQ(it.Current, nullptr);
    // After the walk ends, Position equals the child count and Current is null.
    EXPECT_EQ(it.Position, 3u);
    root.AddStr(u"a", u"");  // a finished walk stays finished
    EXPECT_FALSE(it.Next());

    TChildIterator none(&root, u"zzz");
    // With no match, Current starts null.
    EXPECT_EQ(none.Current, nullptr);
}

TEST(Node, DeepTreesAreCopiedSearchedAndReleasedWithoutRecursion) {
    // A hundred thousand nested objects, deep enough that recursion per level could run out of
    // stack.
    constexpr int Depth = 100000;
    auto root = std::make_unique<TNode>();
    TNode* leaf = root.get();
    for (int i = 0; i < Depth; ++i) leaf = leaf->AddObject(u"level");
    leaf->AddStr(u"bottom", u"here");

    // Copy construction without a parent copies the whole chain.
    auto copy = std::make_unique<TNode>(*root);
    EXPECT_EQ(copy->FindDescendant(u"bottom")->GetStr(), u"here");
    EXPECT_EQ(copy->FindDescendant(u"missing"), nullptr);
    *copy = *root->Children[0];
    // Releasing the original frees its whole chain.
    root.reset();
    // Clearing the copy's children frees its chain.
    copy->ClearChildren();
    EXPECT_TRUE(copy->Children.empty());
}
