/*
 * Computes the slot lists' next capacity, raises their range error and instantiates their code for
 * pointers and floats.
 */
#include "engine/VornFastList.h"

#include <climits>
#include <string>

#include "platform/core/SysUtils.h"

namespace vorn {

int FastListGrowCapacity(int Capacity)
{
    int delta = 4;
    if (Capacity > 64)
        delta = Capacity / 4;
    else if (Capacity > 8)
        delta = 16;
    // Compared by subtraction, since Capacity + delta could overflow int; the last step is cut to
    // INT_MAX.
    if (Capacity > INT_MAX - delta) {
        if (Capacity == INT_MAX)
            RaiseListCapacityError(Capacity);
        return INT_MAX;
    }
    return Capacity + delta;
}

void RaiseListCapacityError(int Capacity)
{
    throw ERangeError("List capacity out of bounds (" + std::to_string(Capacity) + ")");
}

template class TFastSlots<void*>;
template class TFastSlots<float>;

} // namespace vorn
