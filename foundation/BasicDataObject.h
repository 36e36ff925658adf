#pragma once
// Roots of the library's value classes: a type code with a virtual text form,
// and a 32-bit value that may be the null value (NullInt, no value).

#include <cstdint>

#include "platform/UnicodeString.h"

namespace orvik {

class TBasicDataObject {
public:
    explicit TBasicDataObject(uint32_t typeCode) : TypeCode(typeCode) {}
    TBasicDataObject(const TBasicDataObject&) = default;
    TBasicDataObject& operator=(const TBasicDataObject&) = default;

    // The value's text; the empty text here.
    virtual UnicodeString ToText() const;
    virtual ~TBasicDataObject() = default;

    // The class's code; each contains the bits of its base's code.
    uint32_t TypeCode;
};

class TBasicNumeric : public TBasicDataObject {
public:
    TBasicNumeric(uint32_t typeCode, int32_t value) : TBasicDataObject(typeCode), Value(value) {}

    // An integer text into Value: an empty or blank text stores the null
    // value and succeeds; a text that is no integer stores it and fails.
    virtual bool FromText(const UnicodeString& text);
    bool SetText(const UnicodeString& text) { return FromText(text); }

    // -1, 0 or 1; the null value, being negative, gives -1.
    int Sign() const;
    void SetNull();
    bool IsNull() const;

    bool operator<(const TBasicNumeric& other) const { return Value < other.Value; }
    bool operator==(const TBasicNumeric& other) const { return Value == other.Value; }

    int32_t Value;
};

}  // namespace orvik
