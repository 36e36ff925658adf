#pragma once
// The node of the structured-data tree that carries JSON and XML-style
// documents: a kind, a name, a typed value, an attribute list and ordered
// children. A node owns its children through shared pointers; copies of a
// node share its value object and copy everything else deeply.
//
// Releasing, copying and searching a tree never recurse, so trees nested
// arbitrarily deep are safe to handle.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/Attribute.h"
#include "foundation/FixFloat.h"
#include "foundation/NodeData.h"
#include "platform/UnicodeString.h"

namespace orvik::file {

enum class TNodeKind : uint32_t {
    Invalid = 0,
    Root = 1,  // the root of a document; its kind never changes
    XmlDeclaration = 2,
    Doctype = 3,
    Reserved = 4,
    String = 5,  // also for 64-bit integer and fixed-point values
    Bool = 6,
    Int = 7,
    Float = 8,
    Object = 9,
    Array = 10,
    BoolArray = 11,
    IntArray = 12,
    FloatArray = 13,
};

// The node kind that goes with a value type (String for Str, Int64, FixFloat).
TNodeKind NodeKindOfType(TNodeDataType type);

class TNode {
public:
    using TNodePtr = std::shared_ptr<TNode>;

    // A root: kind Root, no name, an empty string value.
    TNode();
    // A value node of the type; a type outside the defined set throws
    // EProgrammingError.
    TNode(TNode* parent, TNodeDataType type, const UnicodeString& name);
    // A deep copy of source below parent; the value object is shared.
    TNode(TNode* parent, const TNode& source);
    TNode(const TNode& source) : TNode(nullptr, source) {}
    // Takes over source's kind, name, value (shared), attributes and a deep
    // copy of its children; the parent stays. Safe also when source lies in
    // this node's own subtree.
    TNode& operator=(const TNode& source);
    ~TNode();

    // Replaces the children by deep copies of source's children.
    void CopyChildren(const TNode& source);

    // Kind.
    void SetDataType(TNodeDataType type);
    bool IsKind(TNodeKind kind) const { return Kind == kind; }
    bool IsArray() const;
    // Gives the node the kind; a root keeps its kind and the user is told.
    void ChangeKind(TNodeKind kind);

    // Children. The adders return the child that they put into the list.
    TNode* AddChild(const UnicodeString& name, TNodeDataType type);
    // Null, and nothing added, for a null child or one that would make a cycle.
    TNode* AddChild(const TNodePtr& child);
    // An index past the end appends.
    TNode* InsertChild(uint64_t index, const UnicodeString& name, TNodeDataType type);
    TNode* InsertChild(uint64_t index, const TNodePtr& child);
    // Children that are held elsewhere and so live on lose their parent
    // pointer: a node's Parent is this list's owner or null.
    void RemoveChildAt(uint64_t index);
    void ClearChildren();

    // Lookup by exact name: the first child; the nearest descendant, direct
    // children before deeper nodes and earlier subtrees first.
    TNode* FindChild(const UnicodeString& name) const;
    TNode* FindDescendant(const UnicodeString& name) const;

    // The node's own value.
    UnicodeString GetText() const;
    UnicodeString GetStr() const;
    UnicodeString GetStr(const UnicodeString& defaultValue) const;
    bool GetBool() const;
    int32_t GetInt() const;
    int64_t GetInt64() const;
    TFixFloat GetFixFloat() const;
    TFixFloat GetFixFloat(const TFixFloat& defaultValue) const;
    TFixFloat GetFixFloat(uint16_t digits, int32_t raw) const;
    double GetFloat() const;

    void SetStr(const UnicodeString& text);
    void SetBool(bool value);
    void SetInt(int32_t value);
    void SetInt64(int64_t value);
    void SetFixFloat(const TFixFloat& value);
    void SetFixFloat(double value, uint16_t digits);
    void SetFloat(double value);
    void SetValueText(const UnicodeString& text, TNodeDataType type);

    // A named child's value; a missing child gives false or the default.
    bool TryGetChildStr(const UnicodeString& name, UnicodeString& out) const;
    bool TryGetChildBool(const UnicodeString& name, bool& out) const;
    bool TryGetChildInt(const UnicodeString& name, int32_t& out) const;
    bool TryGetChildInt64(const UnicodeString& name, int64_t& out) const;
    bool TryGetChildFixFloat(const UnicodeString& name, TFixFloat& out, bool adopt) const;
    bool TryGetChildFloat(const UnicodeString& name, double& out) const;
    UnicodeString GetChildStr(const UnicodeString& name, const UnicodeString& defaultValue) const;
    bool GetChildBool(const UnicodeString& name, bool defaultValue) const;
    int32_t GetChildInt(const UnicodeString& name, int32_t defaultValue) const;
    int64_t GetChildInt64(const UnicodeString& name, int64_t defaultValue) const;
    TFixFloat GetChildFixFloat(const UnicodeString& name, const TFixFloat& defaultValue) const;
    TFixFloat GetChildFixFloat(const UnicodeString& name, uint16_t digits, int32_t raw) const;
    double GetChildFloat(const UnicodeString& name, double defaultValue) const;

    // Builders: append one named child and return it.
    TNode* AddObject(const UnicodeString& name);
    TNode* AddArray(const UnicodeString& name);
    TNode* AddStr(const UnicodeString& name, const UnicodeString& text);
    TNode* AddBool(const UnicodeString& name, bool value);
    TNode* AddInt(const UnicodeString& name, int32_t value);
    TNode* AddInt64(const UnicodeString& name, int64_t value);
    TNode* AddFixFloat(const UnicodeString& name, const TFixFloat& value);
    // Appends the child, then gives it the value with digits decimals; 9 or
    // more digits throw EProgrammingError with the child left in the list, holding its
    // fresh value (no value, 0 decimals). AppendFixFloat with digits alike.
    TNode* AddFixFloat(const UnicodeString& name, double value, uint16_t digits);
    TNode* AddFloat(const UnicodeString& name, double value);
    TNode* AddValueText(const UnicodeString& name, const UnicodeString& text, TNodeDataType type);

    // Array appenders: an unnamed item, or null when this node is not the
    // array kind that the item needs.
    TNode* AppendStr(const UnicodeString& text);
    TNode* AppendBool(bool value);
    TNode* AppendInt(int32_t value);
    TNode* AppendInt64(int64_t value);
    TNode* AppendFixFloat(const TFixFloat& value);
    TNode* AppendFixFloat(double value, uint16_t digits);
    TNode* AppendFloat(double value);
    TNode* AppendValueText(const UnicodeString& text, TNodeDataType type);
    TNode* AppendValueTextOfKind(const UnicodeString& text, TNodeKind kind);

    TNode* Parent = nullptr;  // not owning; null for a root
    TNodeKind Kind = TNodeKind::Root;
    UnicodeString Name;
    std::shared_ptr<TNodeData> Data;  // never null
    TAttribute Attributes;
    std::vector<TNodePtr> Children;

private:
    struct TShallowCopy {};
    // Copies all but the children.
    TNode(TNode* parent, const TNode& source, TShallowCopy);

    static std::vector<TNodePtr> CopyChildList(TNode* newParent, const TNode& source);
    static void Release(TNode* owner, std::vector<TNodePtr> nodes);
    bool IsInSubtreeOf(const TNode& node) const;
    TNode* InsertAt(uint64_t index, const TNodePtr& child);
    // Gives the node a fresh value object of the type unless it has one.
    void EnsureDataType(TNodeDataType type);
    template <typename Fill>
    TNode* AddFilled(const UnicodeString& name, TNodeDataType type, Fill fill);
};

// Walks the children of one node that bear one name.
class TChildIterator {
public:
    TChildIterator(TNode* parent, const UnicodeString& name);
    bool FindNext();
    bool Next();

    TNode* Parent;
    uint64_t Position = 0;
    TNode* Current = nullptr;
    UnicodeString Name;
};

}  // namespace orvik::file
