/*
 * Rescans a whole row to rebuild its cached minimum and position.
 */
#include "engine/VornMatrix.h"

namespace vorn {

void TMatrix::UpdateMin()
{
    float minValue = VornNoDistance;
    int minIndex = -1;
    const float* entries = FList;
    for (int k = 0; k < FCount; ++k) {
        // The entry after a NaN replaces it: 3, NaN, 5 ends with 5 at index 2.
        if (!(entries[k] >= minValue)) {
            minValue = entries[k];
            minIndex = k;
        }
    }
    FMinValue = minValue;
    FMinIndex = minIndex;
    FMinDirty = false;
}

template class TFastSlots<TMatrix*>;
template class TFastObjectList<TMatrix>;

} // namespace vorn
