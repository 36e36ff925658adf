#pragma once
// Records that attach a datum to a depth or to a range of two depths, ordered
// and compared by depth. The fields are used directly.

#include <cstdint>

#include "foundation/Meter.h"
#include "platform/UnicodeString.h"

namespace orvik {

class TBasicDepthDataObject {
public:
    TBasicDepthDataObject() = default;
    TBasicDepthDataObject(const TBasicDepthDataObject&) = default;
    TBasicDepthDataObject& operator=(const TBasicDepthDataObject&) = default;
    virtual ~TBasicDepthDataObject() = default;

    // Null depths come first (a null depth is less than a null depth too).
    bool operator<(const TBasicDepthDataObject& other) const { return Depth < other.Depth; }
    bool operator<(double metres) const { return Depth < metres; }
    // Whole metres, exactly.
    bool operator<(int32_t metres) const { return Depth < metres; }
    // The scaled values; two null depths are equal.
    bool operator==(const TBasicDepthDataObject& other) const { return Depth.Value == other.Depth.Value; }
    // The metres rounded to hundred-thousandths; NullFloat matches a null depth.
    bool operator==(double metres) const;
    // The int read in hundred-thousandths of a metre (unlike <).
    bool operator==(int32_t scaledValue) const { return Depth.Value == scaledValue; }

    TDepth Depth;
};

class TDepthTextObject : public TBasicDepthDataObject {
public:
    UnicodeString Data;
};

class TDepthIntObject : public TBasicDepthDataObject {
public:
    int32_t Data = 0;
};

// Depth is the start of the range.
class TBasicRangeDepthDataObject : public TBasicDepthDataObject {
public:
    // By the start depths alone, nulls first.
    bool operator<(const TBasicRangeDepthDataObject& other) const { return Depth < other.Depth; }
    // Both ends equal.
    bool operator==(const TBasicRangeDepthDataObject& other) const {
        return Depth.Value == other.Depth.Value && EndDepth.Value == other.EndDepth.Value;
    }

    TDepth EndDepth;
};

class TRangeDepthTextObject : public TBasicRangeDepthDataObject {
public:
    UnicodeString Data;
};

class TRangeDepthIntObject : public TBasicRangeDepthDataObject {
public:
    int32_t Data = 0;
};

}  // namespace orvik
