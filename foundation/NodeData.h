#pragma once
// Typed values of the structured-data tree's nodes. Each class stores one
// type and answers every typed getter and setter, converting between its own
// type and the requested one; text is the common ground. A no-value marker
// converts into the marker of the requested type, or the empty text.
//
// Getters with a default never fail (only the string class falls back on the
// default); Try getters write their out argument only when they return true.

#include <cstdint>

#include "foundation/FixFloat.h"
#include "platform/UnicodeString.h"

namespace orvik::file {

enum class TNodeDataType : uint32_t { Str = 0, Bool = 1, Int = 2, Int64 = 3, FixFloat = 4, Float = 5 };

class TNodeData {
public:
    explicit TNodeData(TNodeDataType dataType) : DataType(dataType) {}
    TNodeData(const TNodeData&) = delete;
    TNodeData& operator=(const TNodeData&) = delete;
    virtual ~TNodeData() = default;

    virtual UnicodeString GetStr(const UnicodeString& defaultValue) const = 0;
    virtual bool GetBool(bool defaultValue) const = 0;
    virtual int32_t GetInt(int32_t defaultValue) const = 0;
    virtual int64_t GetInt64(int64_t defaultValue) const = 0;
    // The result carries the default's decimals and type code, but for the
    // fixed-point class, which returns its own value.
    virtual TFixFloat GetFixFloat(const TFixFloat& defaultValue) const = 0;
    virtual double GetFloat(double defaultValue) const = 0;

    virtual bool TryGetStr(UnicodeString& out) const = 0;
    virtual bool TryGetBool(bool& out) const = 0;
    virtual bool TryGetInt(int32_t& out) const = 0;
    virtual bool TryGetInt64(int64_t& out) const = 0;
    virtual bool TryGetFixFloat(TFixFloat& out) const = 0;
    virtual bool TryGetFloat(double& out) const = 0;

    virtual void SetStr(const UnicodeString& text) = 0;
    virtual void SetBool(bool value) = 0;
    virtual void SetInt(int32_t value) = 0;
    virtual void SetInt64(int64_t value) = 0;
    virtual void SetFixFloat(const TFixFloat& value) = 0;
    virtual void SetFloat(double value) = 0;

    // With adopt, out takes the decimals of the source; without it out keeps
    // its own and receives the value converted to them (truncating).
    virtual bool TryGetFixFloatAdopt(TFixFloat& out, bool adopt) const;
    // The text that writers put into files.
    virtual UnicodeString GetText() const;

    // Reads a whole number ("-7"), a decimal number ("12.34", ".5") or the
    // scaled form that the fixed-point class writes ("1234;2") into out. False
    // (out unchanged) for text that breaks the character rules; raises
    // EConvertError for a lone sign or a number outside 32 bits.
    static bool ParseFixFloatText(const UnicodeString& text, TFixFloat& out, bool adopt);

    const TNodeDataType DataType;
};

// Every concrete class implements the whole family.
#define SANDREL_NODE_DATA_GETTERS                                           \
    UnicodeString GetStr(const UnicodeString& defaultValue) const override; \
    bool GetBool(bool defaultValue) const override;                         \
    int32_t GetInt(int32_t defaultValue) const override;                    \
    int64_t GetInt64(int64_t defaultValue) const override;                  \
    TFixFloat GetFixFloat(const TFixFloat& defaultValue) const override;    \
    double GetFloat(double defaultValue) const override;                    \
    bool TryGetStr(UnicodeString& out) const override;                      \
    bool TryGetBool(bool& out) const override;                              \
    bool TryGetInt(int32_t& out) const override;                            \
    bool TryGetInt64(int64_t& out) const override;                          \
    bool TryGetFixFloat(TFixFloat& out) const override;                     \
    bool TryGetFloat(double& out) const override;
#define SANDREL_NODE_DATA_SETTERS                      \
    void SetStr(const UnicodeString& text) override;   \
    void SetBool(bool value) override;                 \
    void SetInt(int32_t value) override;               \
    void SetInt64(int64_t value) override;             \
    void SetFixFloat(const TFixFloat& value) override; \
    void SetFloat(double value) override;

class TStrNodeData : public TNodeData {
public:
    TStrNodeData() : TNodeData(TNodeDataType::Str) {}

    SANDREL_NODE_DATA_GETTERS
    SANDREL_NODE_DATA_SETTERS

    UnicodeString Value;
};

class TBoolNodeData : public TNodeData {
public:
    TBoolNodeData() : TNodeData(TNodeDataType::Bool) {}

    SANDREL_NODE_DATA_GETTERS
    SANDREL_NODE_DATA_SETTERS
    bool TryGetFixFloatAdopt(TFixFloat& out, bool adopt) const override;

    bool Value = false;
};

class TIntNodeData : public TNodeData {
public:
    TIntNodeData() : TNodeData(TNodeDataType::Int) {}

    SANDREL_NODE_DATA_GETTERS
    SANDREL_NODE_DATA_SETTERS
    bool TryGetFixFloatAdopt(TFixFloat& out, bool adopt) const override;

    int32_t Value = NullInt;
};

class TInt64NodeData : public TNodeData {
public:
    TInt64NodeData() : TNodeData(TNodeDataType::Int64) {}

    SANDREL_NODE_DATA_GETTERS
    SANDREL_NODE_DATA_SETTERS
    bool TryGetFixFloatAdopt(TFixFloat& out, bool adopt) const override;

    int64_t Value = NullInt64;
};

class TFixFloatNodeData : public TNodeData {
public:
    TFixFloatNodeData() : TNodeData(TNodeDataType::FixFloat) {}

    SANDREL_NODE_DATA_GETTERS
    // The trimmed text through ParseFixFloatText with adopt; a text that does
    // not parse leaves the value.
    SANDREL_NODE_DATA_SETTERS
    bool TryGetFixFloatAdopt(TFixFloat& out, bool adopt) const override;
    // The scaled form: "1234;2" for 12.34 at 2 decimals, ";2" for no value.
    UnicodeString GetText() const override;

    TFixFloat Value;
};

class TFloatNodeData : public TNodeData {
public:
    TFloatNodeData() : TNodeData(TNodeDataType::Float) {}

    SANDREL_NODE_DATA_GETTERS
    SANDREL_NODE_DATA_SETTERS

    double Value = NullFloat;
};

#undef SANDREL_NODE_DATA_GETTERS
#undef SANDREL_NODE_DATA_SETTERS

}  // namespace orvik::file
