#include "foundation/JsonIo.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "foundation/FileData.h"
#include "foundation/Node.h"
#include "foundation/ProgrammingError.h"
#include "platform/JsonTextReader.h"

namespace orvik::json_io {

using file::TFileData;
using file::TFileEncoding;
using file::TNode;
using file::TNodeKind;

namespace {

constexpr int kStaticIndentation = 2;

// The pending member name, used once.
UnicodeString Take(UnicodeString& name) {
    UnicodeString taken = std::move(name);
    name = UnicodeString();
    return taken;
}

// A 32-bit integer node when the value fits, else a double node: a 64-bit
// integer node would be written back as a string, so a number of the file
// would become a string on its next save. A double keeps 15 significant
// digits and is written as a number, and as the same text on every save.
void AddInteger(TNode* parent, const UnicodeString& name, int64_t value) {
    if (value >= std::numeric_limits<int32_t>::min() && value <= std::numeric_limits<int32_t>::max())
        parent->AddInt(name, static_cast<int32_t>(value));
    else
        parent->AddFloat(name, static_cast<double>(value));
}

uint32_t KindCode(const TNode* node) { return static_cast<uint32_t>(node->Kind); }

bool IsValueKind(uint32_t kind) { return kind >= 5 && kind <= 8; }
bool IsContainerKind(uint32_t kind) { return kind >= 9 && kind <= 13; }
bool IsObjectKind(uint32_t kind) { return kind == 1 || kind == 9; }

void WriteValue(TJsonTextWriter& writer, TNode* node) {
    switch (KindCode(node)) {
        case 5: writer.WriteString(node->GetText()); break;
        case 6: writer.WriteBoolean(node->GetBool()); break;
        case 7: writer.WriteInteger(node->GetInt()); break;
        default: writer.WriteDouble(node->GetFloat()); break;
    }
}

// An object or array whose children are being written.
struct TOpenContainer {
    TNode* Node;
    bool IsArray;
    size_t Next = 0;
};

// Writes the node's name and value, or opens it as a container on the stack.
// False for a node of no valid kind; declaration-like nodes write nothing.
bool BeginNode(TJsonTextWriter& writer, TNode* node, bool inArray, std::vector<TOpenContainer>& open) {
    const uint32_t kind = KindCode(node);
    if (kind == 0 || kind > 13) return false;
    if (kind >= 2 && kind <= 4) return true;
    if (IsValueKind(kind) && !node->Children.empty())
        throw EProgrammingError("a value node with children cannot be written as JSON outside an array");
    if (!inArray && !node->Name.IsEmpty()) writer.WritePropertyName(node->Name);
    if (IsValueKind(kind)) {
        WriteValue(writer, node);
    } else if (IsObjectKind(kind)) {
        writer.WriteStartObject();
        open.push_back({node, false});
    } else {
        writer.WriteStartArray();
        open.push_back({node, true});
    }
    return true;
}

// The least length of the text of a tree written from root at depth 0,
// counting only the line breaks and indentation of the nodes that are sure
// to be written when writing succeeds (every value and container below a
// container); once beyond limit it stops counting. Without recursion.
size_t LeastTextLength(const TNode* root, int indentation, size_t limit) {
    const size_t indent = static_cast<size_t>(std::max(indentation, 0));
    size_t length = 0;
    std::vector<std::pair<const TNode*, size_t>> pending;  // containers and their depths
    if (IsObjectKind(KindCode(root)) || IsContainerKind(KindCode(root))) pending.emplace_back(root, 0);
    while (!pending.empty() && length <= limit) {
        const auto [node, depth] = pending.back();
        pending.pop_back();
        bool written = false;
        for (const auto& child : node->Children) {
            const uint32_t kind = KindCode(child.get());
            if (!IsValueKind(kind) && !IsContainerKind(kind)) continue;
            written = true;
            length += 2 + (depth + 1) * indent;  // its line break and indentation
            if (IsContainerKind(kind)) pending.emplace_back(child.get(), depth + 1);
        }
        if (written) length += 2 + depth * indent;  // the closing line
    }
    return length;
}

}  // namespace

TJsonIo::TJsonIo(TFileData* data, int indentation) : TBasicIo(data), Indentation(indentation) {}

bool TJsonIo::Read(TStrings* lines) {
    if (!lines || !Root) return false;
    TJsonTextReader reader(lines->GetText());
    if (!reader.Read() || reader.TokenType() != TJsonToken::StartObject) return false;
    TNode* current = Root;
    UnicodeString pendingName;
    while (reader.Read()) {
        switch (reader.TokenType()) {
            case TJsonToken::StartObject: current = current->AddObject(Take(pendingName)); break;
            case TJsonToken::StartArray: current = current->AddArray(Take(pendingName)); break;
            case TJsonToken::PropertyName: pendingName = reader.Text(); break;
            case TJsonToken::Integer: AddInteger(current, Take(pendingName), reader.IntegerValue()); break;
            case TJsonToken::Float: current->AddFloat(Take(pendingName), reader.FloatValue()); break;
            case TJsonToken::String: current->AddStr(Take(pendingName), reader.Text()); break;
            case TJsonToken::Boolean: current->AddBool(Take(pendingName), reader.BooleanValue()); break;
            case TJsonToken::EndObject:
            case TJsonToken::EndArray:
                if (current->Parent) current = current->Parent;
                break;
            case TJsonToken::Null:
            case TJsonToken::None: Take(pendingName); break;
        }
    }
    return true;
}

bool TJsonIo::Write(TStrings* lines, TFileEncoding* encoding) {
    if (!lines || !Root) return false;
    TJsonTextWriter writer(Indentation, MaxTextLength);
    // Indented text grows with the square of the depth: a deep tree is
    // refused here, before any of its text takes memory and time.
    writer.CheckRoomFor(LeastTextLength(Root, Indentation, MaxTextLength));
    if (!WriteNode(writer, Root, false)) return false;
    lines->SetText(writer.Text());
    if (encoding && *encoding == TFileEncoding::Detect) *encoding = TFileEncoding::Utf8;
    return true;
}

bool TJsonIo::WriteNode(TJsonTextWriter& writer, TNode* node, bool inArray) {
    std::vector<TOpenContainer> open;
    if (!BeginNode(writer, node, inArray, open)) return false;
    while (!open.empty()) {
        TOpenContainer& top = open.back();
        if (top.Next == top.Node->Children.size()) {
            if (top.IsArray)
                writer.WriteEndArray();
            else
                writer.WriteEndObject();
            open.pop_back();
            continue;
        }
        TNode* child = top.Node->Children[top.Next++].get();
        const bool inArrayNow = top.IsArray;  // top may move when a container opens
        const uint32_t kind = KindCode(child);
        if (!inArrayNow) {
            if (!BeginNode(writer, child, false, open)) return false;
        } else if (IsValueKind(kind)) {
            // Array items are values as they are, whatever hangs below them.
            WriteValue(writer, child);
        } else if (IsContainerKind(kind)) {
            if (!BeginNode(writer, child, true, open)) return false;
        }
    }
    return true;
}

bool TJsonIo::WriteToStrings(TStrings* lines, TFileData* data) {
    if (!lines || !data) return false;
    TJsonIo io(data, kStaticIndentation);
    TFileEncoding encoding = TFileEncoding::Utf8;
    return io.Write(lines, &encoding);
}

bool TJsonIo::LoadFromStream(TMemoryStream* stream, TFileData* data, TFileEncoding encoding) {
    if (!data) return false;
    TJsonIo io(data, kStaticIndentation);
    return io.TBasicIo::LoadFromStream(stream, encoding);
}

bool TJsonIo::SaveToStream(TMemoryStream* stream, TFileData* data, TFileEncoding encoding) {
    if (!data) return false;
    TJsonIo io(data, kStaticIndentation);
    return io.TBasicIo::SaveToStream(stream, encoding);
}

bool TJsonIo::LoadFromFile(const UnicodeString& fileName, TFileData* data, TFileEncoding encoding) {
    if (!data) return false;
    TJsonIo io(data, kStaticIndentation);
    return io.TBasicIo::LoadFromFile(fileName, encoding);
}

file::TLoadResult TJsonIo::LoadFromFileChecked(const UnicodeString& fileName, TFileData* data, TFileEncoding encoding,
                                               int64_t maxBytes) {
    if (!data) return file::TLoadResult::Missing;
    TJsonIo io(data, kStaticIndentation);
    return io.TBasicIo::LoadFromFileChecked(fileName, encoding, maxBytes);
}

bool TJsonIo::SaveToFile(const UnicodeString& fileName, TFileData* data, TFileEncoding encoding) {
    return SaveToFileChecked(fileName, data, encoding).Saved;
}

TSaveOutcome TJsonIo::SaveToFileChecked(const UnicodeString& fileName, TFileData* data, TFileEncoding encoding) {
    if (!data) return TSaveOutcome::Failure(u"no document was given to save");
    TJsonIo io(data, kStaticIndentation);
    return io.TBasicIo::SaveToFileChecked(fileName, encoding);
}

}  // namespace orvik::json_io
