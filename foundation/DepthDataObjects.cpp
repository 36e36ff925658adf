#include "foundation/DepthDataObjects.h"

#include "foundation/FixedPointScaling.h"

namespace orvik {

bool TBasicDepthDataObject::operator==(double metres) const {
    if (IsNullFloat(metres)) return Depth.IsNull();
    // A null depth or metres beyond the range match nothing.
    const int32_t scaled = ScaleDouble(metres, TMeter::kDecimals);
    return !Depth.IsNull() && !IsNullInt(scaled) && Depth.Value == scaled;
}

}  // namespace orvik
