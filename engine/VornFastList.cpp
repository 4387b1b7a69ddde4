#include "engine/VornFastList.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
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
    if (Capacity > INT_MAX - delta) {
        if (Capacity == INT_MAX)
            throw ERangeError("List capacity out of bounds (" + std::to_string(Capacity) + ")");
        return INT_MAX;
    }
    return Capacity + delta;
}

template <class T> TFastSlots<T>::~TFastSlots()
{
    TFastSlots::Clear();
}

template <class T> void TFastSlots<T>::Delete(int Index)
{
    --FCount;
    if (Index < FCount)
        std::memmove(FList + Index, FList + Index + 1,
                     static_cast<std::size_t>(FCount - Index) * sizeof(T));
}

template <class T> void TFastSlots<T>::Clear()
{
    SetCapacity(0);
    FCount = 0;
}

template <class T> void TFastSlots<T>::SetCapacity(int NewCapacity)
{
    if (NewCapacity == FCapacity)
        return;
    if (NewCapacity < 0)
        throw ERangeError("List capacity out of bounds (" + std::to_string(NewCapacity) + ")");
    if (NewCapacity == 0) {
        std::free(FList);
        FList = nullptr;
    } else {
        void* p = std::realloc(FList, static_cast<std::size_t>(NewCapacity) * sizeof(T));
        if (p == nullptr)
            throw std::bad_alloc();
        FList = static_cast<T*>(p);
    }
    FCapacity = NewCapacity;
}

template class TFastSlots<void*>;
template class TFastSlots<float>;

} // namespace vorn
