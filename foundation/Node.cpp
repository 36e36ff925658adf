/*
 * Holds a tree of named nodes. Each node has a kind, a name, attributes, a value object held
 * through a shared pointer, an ordered list of shared child pointers and a raw pointer to its
 * parent. Copying a subtree, releasing one, and the subtree and descendant searches all run on
 * explicit work lists, so depth costs heap memory rather than stack. Setters swap the value object
 * when its type differs and then bring the kind in line. Builders and array appenders make a child
 * and append it through InsertAt, which sets the parent. TChildIterator steps through one parent's
 * children of a given name.
 */
#include "foundation/Node.h"

#include <utility>

#include "foundation/NullValues.h"
#include "foundation/ProgrammingError.h"
#include "platform/MessageBox.h"

namespace orvik::file {

namespace {

// Types are compared as plain codes, so a value cast from outside the enumeration still compares
// by number.
uint32_t CodeOf(TNodeDataType type) { return static_cast<uint32_t>(type); }

// A value type outside the defined set is a programming error.
void CheckDataType(TNodeDataType type) {
    // Any code above Float's is rejected; SetDataType and SetValueText call this before changing
    // the node.
    if (CodeOf(type) > CodeOf(TNodeDataType::Float)) throw EProgrammingError("node value type outside the defined set");
}

// Makes a fresh value object for the type; a code that no case matches falls out of the switch to
// the throw.
std::shared_ptr<TNodeData> MakeNodeData(TNodeDataType type) {
    switch (type) {
        case TNodeDataType::Str: return std::make_shared<TStrNodeData>();
        case TNodeDataType::Bool: return std::make_shared<TBoolNodeData>();
        case TNodeDataType::Int: return std::make_shared<TIntNodeData>();
        case TNodeDataType::Int64: return std::make_shared<TInt64NodeData>();
        case TNodeDataType::FixFloat: return std::make_shared<TFixFloatNodeData>();
        case TNodeDataType::Float: return std::make_shared<TFloatNodeData>();
    }
    throw EProgrammingError("node value type outside the defined set");
}

// 0 decimals, no value.
TFixFloat NoFixFloat() { return TFixFloat(); }

// The array kind that holds items of a value type; Invalid for none.
TNodeKind ArrayKindOfType(TNodeDataType type) {
    switch (type) {
        case TNodeDataType::Str:
        case TNodeDataType::Int64:
        case TNodeDataType::FixFloat: return TNodeKind::Array;
        case TNodeDataType::Bool: return TNodeKind::BoolArray;
        case TNodeDataType::Int: return TNodeKind::IntArray;
        case TNodeDataType::Float: return TNodeKind::FloatArray;
    }
    return TNodeKind::Invalid;
}

}  // namespace

TNodeKind NodeKindOfType(TNodeDataType type) {
    switch (type) {
        case TNodeDataType::Str:
        case TNodeDataType::Int64:
        case TNodeDataType::FixFloat: return TNodeKind::String;
        case TNodeDataType::Bool: return TNodeKind::Bool;
        case TNodeDataType::Int: return TNodeKind::Int;
        case TNodeDataType::Float: return TNodeKind::Float;
    }
    throw EProgrammingError("node value type outside the defined set");
}

// --- Construction, copying, release ---------------------------------------

TNode::TNode() : Data(std::make_shared<TStrNodeData>()) {}

// Kind is String only until SetDataType sets it from the type; an unknown type throws before the
// node is used.
TNode::TNode(TNode* parent, TNodeDataType type, const UnicodeString& name)
    : Parent(parent), Kind(TNodeKind::String), Name(name) {
    SetDataType(type);
}

// The copy starts with no children, for the caller to fill as CopyChildList does; its value object
// is the source's own.
TNode::TNode(TNode* parent, const TNode& source, TShallowCopy)
    : Parent(parent), Kind(source.Kind), Name(source.Name), Data(source.Data), Attributes(source.Attributes) {}

TNode::TNode(TNode* parent, const TNode& source) : TNode(parent, source, TShallowCopy{}) {
    Children = CopyChildList(this, source);
}

TNode& TNode::operator=(const TNode& source) {
    if (&source == this) return *this;
    // Copy everything before releasing anything: source may lie in our subtree.
    std::vector<TNodePtr> children = CopyChildList(this, source);
    TAttribute attributes(source.Attributes);
    std::shared_ptr<TNodeData> data = source.Data;
    UnicodeString name = source.Name;
    // Parent is left as it is: assignment replaces the content, not the node's place in its tree.
    Kind = source.Kind;
    Name = std::move(name);
    Data = std::move(data);
    Attributes = attributes;
    // The old children go to Release only after the new list is in place.
    Release(this, std::exchange(Children, std::move(children)));
    return *this;
}

// Release takes the children, so a deep chain is torn down in a loop rather than one destructor
// inside another.
TNode::~TNode() { Release(this, std::move(Children)); }

// Only the child list is replaced; kind, name, value and attributes stay.
void TNode::CopyChildren(const TNode& source) {
    std::vector<TNodePtr> children = CopyChildList(this, source);
    Release(this, std::exchange(Children, std::move(children)));
}

// Deep copies of source's children, made with a work list instead of
// recursion; each copy shares its source's value object.
std::vector<TNode::TNodePtr> TNode::CopyChildList(TNode* newParent, const TNode& source) {
    // Pairs of (copy, source) whose children are still to be copied. Each copy appears once, so
    // its list is filled exactly once, when its pair is popped.
    std::vector<std::pair<TNode*, const TNode*>> pending;
    auto copyInto = [&pending](TNode* parent, const TNode& from, std::vector<TNodePtr>& into) {
        into.reserve(from.Children.size());
        for (const TNodePtr& child : from.Children) {
            // The shallow copy starts with no children and already names its new parent.
            TNodePtr copy(new TNode(parent, *child, TShallowCopy{}));
            pending.emplace_back(copy.get(), child.get());
            into.push_back(std::move(copy));
        }
    };
    std::vector<TNodePtr> result;
    copyInto(newParent, source, result);
    while (!pending.empty()) {
        auto [target, from] = pending.back();
        pending.pop_back();
        copyInto(target, *from, target->Children);
    }
    return result;
}

// Releases the nodes, the last first. A node that dies here hands its own
// children to the work list first, so no destructor recurses. A node that
// lives on elsewhere forgets the parent that lets it go.
void TNode::Release(TNode* owner, std::vector<TNodePtr> nodes) {
    // Owner is the node whose list the pointer came from; it tells whether the node's Parent still
    // points there.
    struct TPending {
        TNode* Owner;
        TNodePtr Node;
    };
    std::vector<TPending> pending;
    pending.reserve(nodes.size());
    for (TNodePtr& node : nodes) pending.push_back({owner, std::move(node)});
    nodes.clear();
    while (!pending.empty()) {
        TPending item = std::move(pending.back());
        pending.pop_back();
        if (!item.Node) continue;
        // This entry holds the only reference, so the node dies when item leaves scope. Its
        // children are moved out first, so its destructor finds an empty list and hands Release
        // nothing to walk.
        if (item.Node.use_count() == 1) {
            TNode* dying = item.Node.get();
            for (TNodePtr& child : dying->Children) pending.push_back({dying, std::move(child)});
            dying->Children.clear();
        } else if (item.Node->Parent == item.Owner) {
            item.Node->Parent = nullptr;
        }
    }
}

// --- Kind -------------------------------------------------------------------

void TNode::SetDataType(TNodeDataType type) {
    CheckDataType(type);
    Data = MakeNodeData(type);
    Kind = NodeKindOfType(type);
}

bool TNode::IsArray() const {
    return Kind == TNodeKind::Array || Kind == TNodeKind::BoolArray || Kind == TNodeKind::IntArray ||
           Kind == TNodeKind::FloatArray;
}

void TNode::ChangeKind(TNodeKind kind) {
    // Root cannot be given another kind: a message box is shown and the kind stays.
    if (Kind == kind) return;
    if (Kind == TNodeKind::Root) {
        MessageBoxW(nullptr, u"rootのタイプを変更してはなりません", nullptr, MB_OK);
        return;
    }
    Kind = kind;
}

void TNode::EnsureDataType(TNodeDataType type) {
    // A value object of the right type is kept, value and all; only a mismatch makes a fresh one.
    if (CodeOf(Data->DataType) != CodeOf(type)) Data = MakeNodeData(type);
}

// --- Children ---------------------------------------------------------------

TNode* TNode::InsertAt(uint64_t index, const TNodePtr& child) {
    // A null child, or one that is this node or one of its ancestors, is refused with nullptr, so
    // no cycle can form. The child is not taken out of any list it is already in.
    if (!child || IsInSubtreeOf(*child)) return nullptr;
    child->Parent = this;
    // An index past the end appends: index 7 in a list of 3 inserts at 3.
    const uint64_t at = index < Children.size() ? index : Children.size();
    Children.insert(Children.begin() + static_cast<std::ptrdiff_t>(at), child);
    return child.get();
}

// Whether this node is node itself or lies below it.
bool TNode::IsInSubtreeOf(const TNode& node) const {
    // A child with no children of its own needs only an identity check.
    if (node.Children.empty()) return &node == this;  // the common case of a fresh child: no walk
    std::vector<const TNode*> pending{&node};
    while (!pending.empty()) {
        const TNode* current = pending.back();
        pending.pop_back();
        if (current == this) return true;
        for (const TNodePtr& child : current->Children) pending.push_back(child.get());
    }
    return false;
}

TNode* TNode::AddChild(const UnicodeString& name, TNodeDataType type) {
    // The new node already names this node as parent; InsertAt sets it again.
    return InsertAt(Children.size(), std::make_shared<TNode>(this, type, name));
}

TNode* TNode::AddChild(const TNodePtr& child) { return InsertAt(Children.size(), child); }

TNode* TNode::InsertChild(uint64_t index, const UnicodeString& name, TNodeDataType type) {
    return InsertAt(index, std::make_shared<TNode>(this, type, name));
}

TNode* TNode::InsertChild(uint64_t index, const TNodePtr& child) { return InsertAt(index, child); }

void TNode::RemoveChildAt(uint64_t index) {
    // An index out of range does nothing.
    if (index >= Children.size()) return;
    const auto at = Children.begin() + static_cast<std::ptrdiff_t>(index);
    TNodePtr child = std::move(*at);
    Children.erase(at);
    std::vector<TNodePtr> released;
    released.push_back(std::move(child));
    // The removed child dies if nothing else holds it; otherwise it lives on, with its Parent
    // cleared if it still pointed here.
    Release(this, std::move(released));
}

// The list is emptied at once, then its old contents are released.
void TNode::ClearChildren() { Release(this, std::exchange(Children, {})); }

// --- Lookup -----------------------------------------------------------------

TNode* TNode::FindChild(const UnicodeString& name) const {
    // Only direct children are searched, and the first of several with the same name wins.
    for (const TNodePtr& child : Children) {
        if (child->Name == name) return child.get();
    }
    return nullptr;
}

// Depth-first over the children, testing each node's direct children before
// descending into them: the order of the recursive definition, kept on an
// explicit stack.
TNode* TNode::FindDescendant(const UnicodeString& name) const {
    // For example, say the root's children are A and B, A has a child X and B has a child Y. This
    // order tests A and B, then X, then Y.
    if (TNode* found = FindChild(name)) return found;
    struct TFrame {
        const TNode* Node;
        size_t Next;
    };
    std::vector<TFrame> stack{{this, 0}};
    while (!stack.empty()) {
        TFrame& top = stack.back();
        if (top.Next >= top.Node->Children.size()) {
            stack.pop_back();
            continue;
        }
        const TNode* child = top.Node->Children[top.Next++].get();
        if (TNode* found = child->FindChild(name)) return found;
        // The child is pushed after its own children were tested, so its subtree is entered before
        // the next sibling's children are tested.
        stack.push_back({child, 0});
    }
    return nullptr;
}

// --- The node's own value -----------------------------------------------------

UnicodeString TNode::GetText() const { return Data->GetText(); }

// Each plain getter gives its type's empty or null value when the value object refuses: empty
// text, false, NullInt, NullInt64, no fixed-point value or NullFloat.
UnicodeString TNode::GetStr() const {
    UnicodeString value;
    return Data->TryGetStr(value) ? value : UnicodeString();
}

UnicodeString TNode::GetStr(const UnicodeString& defaultValue) const { return Data->GetStr(defaultValue); }

bool TNode::GetBool() const {
    bool value = false;
    return Data->TryGetBool(value) ? value : false;
}

int32_t TNode::GetInt() const {
    int32_t value = NullInt;
    return Data->TryGetInt(value) ? value : NullInt;
}

int64_t TNode::GetInt64() const {
    int64_t value = NullInt64;
    return Data->TryGetInt64(value) ? value : NullInt64;
}

TFixFloat TNode::GetFixFloat() const {
    TFixFloat value = NoFixFloat();
    return Data->TryGetFixFloatAdopt(value, true) ? value : NoFixFloat();
}

TFixFloat TNode::GetFixFloat(const TFixFloat& defaultValue) const { return Data->GetFixFloat(defaultValue); }

// The default is built from digits and raw before the value object is asked.
TFixFloat TNode::GetFixFloat(uint16_t digits, int32_t raw) const {
    return Data->GetFixFloat(TFixFloat(digits, raw, TFixFloat::kTypeCode));
}

double TNode::GetFloat() const {
    double value = NullFloat;
    return Data->TryGetFloat(value) ? value : NullFloat;
}

void TNode::SetStr(const UnicodeString& text) {
    EnsureDataType(TNodeDataType::Str);
    Data->SetStr(text);
    // Only the three value kinds turn into String; an object, array or root keeps its kind while
    // its value object becomes a string.
    if (Kind == TNodeKind::Bool || Kind == TNodeKind::Int || Kind == TNodeKind::Float) Kind = TNodeKind::String;
}

void TNode::SetBool(bool value) {
    EnsureDataType(TNodeDataType::Bool);
    Data->SetBool(value);
    // ChangeKind runs after the value is stored, so on the root the value changes though the kind
    // does not.
    ChangeKind(TNodeKind::Bool);
}

void TNode::SetInt(int32_t value) {
    EnsureDataType(TNodeDataType::Int);
    Data->SetInt(value);
    ChangeKind(TNodeKind::Int);
}

void TNode::SetInt64(int64_t value) {
    EnsureDataType(TNodeDataType::Int64);
    Data->SetInt64(value);
    // Int64 and fixed-point values are nodes of the String kind, matching NodeKindOfType.
    ChangeKind(TNodeKind::String);
}

void TNode::SetFixFloat(const TFixFloat& value) {
    EnsureDataType(TNodeDataType::FixFloat);
    Data->SetFixFloat(value);
    ChangeKind(TNodeKind::String);
}

// The fixed-point value is made before anything changes, so digits it refuses leave the node as it
// was.
void TNode::SetFixFloat(double value, uint16_t digits) { SetFixFloat(TFixFloat(digits, value, TFixFloat::kTypeCode)); }

void TNode::SetFloat(double value) {
    EnsureDataType(TNodeDataType::Float);
    Data->SetFloat(value);
    ChangeKind(TNodeKind::Float);
}

void TNode::SetValueText(const UnicodeString& text, TNodeDataType type) {
    CheckDataType(type);
    // Only a type change replaces the value object, and that also resets the kind through
    // SetDataType. Then the value object reads the text.
    if (CodeOf(Data->DataType) != CodeOf(type)) SetDataType(type);
    Data->SetStr(text);
}

// --- A named child's value ----------------------------------------------------

bool TNode::TryGetChildStr(const UnicodeString& name, UnicodeString& out) const {
    // Returns false when no child has the name or its value object refuses; out is written only by
    // the value object.
    const TNode* child = FindChild(name);
    return child && child->Data->TryGetStr(out);
}

bool TNode::TryGetChildBool(const UnicodeString& name, bool& out) const {
    const TNode* child = FindChild(name);
    return child && child->Data->TryGetBool(out);
}

bool TNode::TryGetChildInt(const UnicodeString& name, int32_t& out) const {
    const TNode* child = FindChild(name);
    return child && child->Data->TryGetInt(out);
}

bool TNode::TryGetChildInt64(const UnicodeString& name, int64_t& out) const {
    const TNode* child = FindChild(name);
    return child && child->Data->TryGetInt64(out);
}

bool TNode::TryGetChildFixFloat(const UnicodeString& name, TFixFloat& out, bool adopt) const {
    const TNode* child = FindChild(name);
    return child && child->Data->TryGetFixFloatAdopt(out, adopt);
}

bool TNode::TryGetChildFloat(const UnicodeString& name, double& out) const {
    const TNode* child = FindChild(name);
    return child && child->Data->TryGetFloat(out);
}

UnicodeString TNode::GetChildStr(const UnicodeString& name, const UnicodeString& defaultValue) const {
    const TNode* child = FindChild(name);
    // The default serves both for a missing child and, passed on, for a value the object cannot
    // give.
    return child ? child->Data->GetStr(defaultValue) : defaultValue;
}

bool TNode::GetChildBool(const UnicodeString& name, bool defaultValue) const {
    const TNode* child = FindChild(name);
    return child ? child->Data->GetBool(defaultValue) : defaultValue;
}

int32_t TNode::GetChildInt(const UnicodeString& name, int32_t defaultValue) const {
    const TNode* child = FindChild(name);
    return child ? child->Data->GetInt(defaultValue) : defaultValue;
}

int64_t TNode::GetChildInt64(const UnicodeString& name, int64_t defaultValue) const {
    const TNode* child = FindChild(name);
    return child ? child->Data->GetInt64(defaultValue) : defaultValue;
}

TFixFloat TNode::GetChildFixFloat(const UnicodeString& name, const TFixFloat& defaultValue) const {
    const TNode* child = FindChild(name);
    return child ? child->Data->GetFixFloat(defaultValue) : defaultValue;
}

TFixFloat TNode::GetChildFixFloat(const UnicodeString& name, uint16_t digits, int32_t raw) const {
    const TFixFloat defaultValue(digits, raw, TFixFloat::kTypeCode);  // made before the search: bad digits throw
    return GetChildFixFloat(name, defaultValue);
}

double TNode::GetChildFloat(const UnicodeString& name, double defaultValue) const {
    const TNode* child = FindChild(name);
    return child ? child->Data->GetFloat(defaultValue) : defaultValue;
}

// --- Builders -------------------------------------------------------------------
// Each builder makes and fills the child before appending it, so a value
// that throws leaves the list as it was; the two with a double and digits
// append first (see AddFixFloat).

// Makes a child of the type, lets fill set its value, then appends it.
template <typename Fill>
TNode* TNode::AddFilled(const UnicodeString& name, TNodeDataType type, Fill fill) {
    // The child names this node as parent from the start but is only listed once fill has
    // returned.
    auto child = std::make_shared<TNode>(this, type, name);
    fill(*child);
    return AddChild(child);
}

TNode* TNode::AddObject(const UnicodeString& name) {
    // An object or array node carries a fresh Str value object; only its kind differs from a
    // string node.
    return AddFilled(name, TNodeDataType::Str, [](TNode& child) { child.ChangeKind(TNodeKind::Object); });
}

TNode* TNode::AddArray(const UnicodeString& name) {
    return AddFilled(name, TNodeDataType::Str, [](TNode& child) { child.ChangeKind(TNodeKind::Array); });
}

TNode* TNode::AddStr(const UnicodeString& name, const UnicodeString& text) {
    return AddFilled(name, TNodeDataType::Str, [&](TNode& child) { child.Data->SetStr(text); });
}

TNode* TNode::AddBool(const UnicodeString& name, bool value) {
    return AddFilled(name, TNodeDataType::Bool, [&](TNode& child) { child.Data->SetBool(value); });
}

TNode* TNode::AddInt(const UnicodeString& name, int32_t value) {
    return AddFilled(name, TNodeDataType::Int, [&](TNode& child) { child.Data->SetInt(value); });
}

TNode* TNode::AddInt64(const UnicodeString& name, int64_t value) {
    return AddFilled(name, TNodeDataType::Int64, [&](TNode& child) { child.Data->SetInt64(value); });
}

TNode* TNode::AddFixFloat(const UnicodeString& name, const TFixFloat& value) {
    return AddFilled(name, TNodeDataType::FixFloat, [&](TNode& child) { child.Data->SetFixFloat(value); });
}

// The child is appended before the fixed-point value is made, so digits the
// value refuses (9 or more) throw with the new child in the list, holding its
// fresh value (no value, 0 decimals).
TNode* TNode::AddFixFloat(const UnicodeString& name, double value, uint16_t digits) {
    TNode* child = AddChild(name, TNodeDataType::FixFloat);
    child->Data->SetFixFloat(TFixFloat(digits, value, TFixFloat::kTypeCode));
    return child;
}

TNode* TNode::AddFloat(const UnicodeString& name, double value) {
    return AddFilled(name, TNodeDataType::Float, [&](TNode& child) { child.Data->SetFloat(value); });
}

TNode* TNode::AddValueText(const UnicodeString& name, const UnicodeString& text, TNodeDataType type) {
    return AddFilled(name, type, [&](TNode& child) { child.Data->SetStr(text); });
}

// --- Array appenders ------------------------------------------------------------

TNode* TNode::AppendStr(const UnicodeString& text) {
    // Array items have an empty name. A node of another kind refuses with nullptr and adds
    // nothing, in every appender below.
    return Kind == TNodeKind::Array ? AddStr(UnicodeString(), text) : nullptr;
}

TNode* TNode::AppendBool(bool value) {
    return Kind == TNodeKind::BoolArray ? AddBool(UnicodeString(), value) : nullptr;
}

TNode* TNode::AppendInt(int32_t value) {
    return Kind == TNodeKind::IntArray ? AddInt(UnicodeString(), value) : nullptr;
}

TNode* TNode::AppendInt64(int64_t value) {
    // Int64 and fixed-point items belong to the general Array, like strings.
    return Kind == TNodeKind::Array ? AddInt64(UnicodeString(), value) : nullptr;
}

TNode* TNode::AppendFixFloat(const TFixFloat& value) {
    return Kind == TNodeKind::Array ? AddFixFloat(UnicodeString(), value) : nullptr;
}

TNode* TNode::AppendFixFloat(double value, uint16_t digits) {
    return Kind == TNodeKind::Array ? AddFixFloat(UnicodeString(), value, digits) : nullptr;
}

TNode* TNode::AppendFloat(double value) {
    return Kind == TNodeKind::FloatArray ? AddFloat(UnicodeString(), value) : nullptr;
}

TNode* TNode::AppendValueText(const UnicodeString& text, TNodeDataType type) {
    const TNodeKind arrayKind = ArrayKindOfType(type);
    // A type without an array kind, or a node not of that kind, gives nullptr.
    if (arrayKind == TNodeKind::Invalid || Kind != arrayKind) return nullptr;
    return AddValueText(UnicodeString(), text, type);
}

TNode* TNode::AppendValueTextOfKind(const UnicodeString& text, TNodeKind kind) {
    TNodeDataType type = TNodeDataType::Str;
    // String items, and the container kinds, append a plain Str value to a general Array. For
    // example, Object here adds a string node, not an object.
    TNodeKind arrayKind = TNodeKind::Array;
    switch (kind) {
        case TNodeKind::String: break;
        case TNodeKind::Bool:
            type = TNodeDataType::Bool;
            arrayKind = TNodeKind::BoolArray;
            break;
        case TNodeKind::Int:
            type = TNodeDataType::Int;
            arrayKind = TNodeKind::IntArray;
            break;
        case TNodeKind::Float:
            type = TNodeDataType::Float;
            arrayKind = TNodeKind::FloatArray;
            break;
        case TNodeKind::Object:
        case TNodeKind::Array:
        case TNodeKind::BoolArray:
        case TNodeKind::IntArray:
        case TNodeKind::FloatArray: break;
        default: return nullptr;  // not an item kind
    }
    return Kind == arrayKind ? AddValueText(UnicodeString(), text, type) : nullptr;
}

// --- TChildIterator ---------------------------------------------------------------

TChildIterator::TChildIterator(TNode* parent, const UnicodeString& name) : Parent(parent), Name(name) { FindNext(); }

bool TChildIterator::FindNext() {
    // With no parent, the iterator is finished from the start.
    if (!Parent) {
        Current = nullptr;
        return false;
    }
    const auto& children = Parent->Children;
    for (; Position < children.size(); ++Position) {
        // Position moves past the match, so the next search resumes after it.
        if (children[Position]->Name == Name) {
            Current = children[Position].get();
            ++Position;
            return true;
        }
    }
    Current = nullptr;
    // Position is parked at the end of the list once no match remains.
    Position = children.size();
    return false;
}

// Once a search has failed, Current is null and Next keeps answering false without searching
// again.
bool TChildIterator::Next() { return Current ? FindNext() : false; }

}  // namespace orvik::file
