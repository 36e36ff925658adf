#pragma once
// The JSON writer: indented JSON text with CR LF line breaks.
//
// Every member and array element starts on a new line indented by
// Indentation spaces per level; a member is its quoted name, ": " and the
// value; a non-empty container closes on its own line at the level where it
// opened, an empty one is "{}" or "[]". Doubles take up to 15 significant
// digits; NaN and the infinities are the bare words NaN, Infinity and
// -Infinity. A token that cannot stand where it is written (a value without a
// member name inside an object, a member name outside an object, an
// unbalanced end, a second outermost value) raises EJsonWriterException, and
// so does nesting deeper than MaxDepth levels: indented text grows with the
// square of the depth, so that a deeper chain would exhaust the memory.

#include <cstdint>
#include <vector>

#include "platform/UnicodeString.h"

class TJsonTextWriter {
public:
    static constexpr size_t MaxDepth = 1000;

    explicit TJsonTextWriter(int indentation) : indentation_(indentation) {}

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

    int indentation_;
    std::vector<TLevel> levels_;
    bool rootWritten_ = false;
    UnicodeString text_;
};
