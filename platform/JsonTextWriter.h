#pragma once
// The JSON writer: indented JSON text with CR LF line breaks.
//
// Every member and array element starts on a new line indented by
// Indentation spaces per level; a member is its quoted name, ": " and the
// value; a non-empty container closes on its own line at the level where it
// opened, an empty one is "{}" or "[]". Doubles take up to 15 significant
// digits (cut rather than rounded where rounding would leave the range of
// doubles, so that every finite double reads back); NaN and the infinities
// are the bare words NaN, Infinity and -Infinity. A token that cannot stand
// where it is written (a value without a member name inside an object, a
// member name outside an object, an unbalanced end, a second outermost value)
// raises EJsonWriterException, and so does a text that would grow beyond the
// writer's maximum length: indented text grows with the square of the nesting
// depth (100,000 levels would be some 20 billion characters), so the length,
// not the depth, is bounded.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/UnicodeString.h"

class TJsonTextWriter {
public:
    // The default maximum length of the text, in UTF-16 code units (256 Mi,
    // 512 MiB): far beyond any document a user keeps, and within the memory
    // of a desktop machine.
    static constexpr size_t DefaultMaxLength = size_t{256} << 20;

    // maxLength: the longest text this writer produces; a token that would
    // make the text longer raises EJsonWriterException (the text stays within
    // the bound, and the writer is not to be used further).
    explicit TJsonTextWriter(int indentation, size_t maxLength = DefaultMaxLength)
        : indentation_(indentation), maxLength_(maxLength) {}

    void WritePropertyName(const UnicodeString& name);
    void WriteStartObject();
    void WriteEndObject();
    void WriteStartArray();
    void WriteEndArray();
    void WriteString(const UnicodeString& value);
    void WriteBoolean(bool value);
    void WriteInteger(int64_t value);
    void WriteDouble(double value);

    const UnicodeString& Text() const { return text_; }

    // Raises EJsonWriterException when count more characters would make the
    // text longer than its bound: a caller that knows the least length of
    // what it is about to write can fail before writing any of it.
    void CheckRoomFor(size_t count) const;

    // The texts of the pieces, as the writer prints them.
    static UnicodeString QuotedString(const UnicodeString& value);
    static UnicodeString DoubleText(double value);

private:
    struct TLevel {
        bool IsObject;
        bool HasItems = false;
        bool NamePending = false;
    };

    void BeginValue(const char* what);
    void StartContainer(bool isObject, char16_t bracket);
    void EndContainer(bool isObject, char16_t bracket);
    void NewLine();
    void Append(std::u16string_view piece);

    int indentation_;
    size_t maxLength_;
    std::vector<TLevel> levels_;
    bool rootWritten_ = false;
    UnicodeString text_;
};
