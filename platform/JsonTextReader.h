#pragma once
// The JSON reader: strict RFC 8259 tokens of a text, one at a time.
//
// The text is tokenised by nlohmann-json's event parser on the first Read
// (which keeps no recursion, so any nesting depth is read). A text whose
// first token opens an object is read whole, and malformed text raises
// EJsonReaderException then; a text that begins otherwise yields only that
// first token, and an empty or blank text yields none.

#include <cstdint>
#include <vector>

#include "platform/UnicodeString.h"

enum class TJsonToken {
    None,
    StartObject,
    StartArray,
    PropertyName,
    Integer,  // a number without fraction and exponent that fits 64 bits
    Float,    // any other number
    String,
    Boolean,
    Null,
    EndObject,
    EndArray,
};

class TJsonTextReader {
public:
    explicit TJsonTextReader(const UnicodeString& text);

    // Moves to the next token; false when there is none.
    bool Read();

    TJsonToken TokenType() const { return Current().Type; }
    // The text of a String or PropertyName token.
    const UnicodeString& Text() const { return Current().Text; }
    int64_t IntegerValue() const { return Current().Integer; }
    double FloatValue() const { return Current().Float; }
    bool BooleanValue() const { return Current().Boolean; }

    struct TToken {
        TJsonToken Type = TJsonToken::None;
        UnicodeString Text;
        int64_t Integer = 0;
        double Float = 0;
        bool Boolean = false;
    };

private:
    const TToken& Current() const;
    void Tokenise();

    UnicodeString source_;
    bool tokenised_ = false;
    std::vector<TToken> tokens_;
    size_t next_ = 0;
};
