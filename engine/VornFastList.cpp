#include "engine/VornFastList.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/core/SysUtils.h"

namespace vorn {

namespace {

// Reallocates a block of trivially copyable slots; 0 slots leave no block.
template <class T> T* ReallocSlots(T* Block, int NewCapacity)
{
    if (NewCapacity == 0) {
        std::free(Block);
        return nullptr;
    }
    void* p = std::realloc(Block, static_cast<std::size_t>(NewCapacity) * sizeof(T));
    if (p == nullptr)
        throw std::bad_alloc();
    return static_cast<T*>(p);
}

void CheckCapacity(int NewCapacity)
{
    if (NewCapacity < 0)
        throw ERangeError("List capacity out of bounds (" + std::to_string(NewCapacity) + ")");
}

} // namespace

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

// TFastList

TFastList::~TFastList()
{
    TFastList::Clear();
}

void TFastList::Delete(int Index)
{
    --FCount;
    if (Index < FCount)
        std::memmove(FList + Index, FList + Index + 1,
                     static_cast<std::size_t>(FCount - Index) * sizeof(void*));
}

void TFastList::Clear()
{
    SetCapacity(0);
    FCount = 0;
}

void TFastList::Grow()
{
    SetCapacity(FastListGrowCapacity(FCapacity));
}

void TFastList::SetCapacity(int NewCapacity)
{
    if (NewCapacity == FCapacity)
        return;
    CheckCapacity(NewCapacity);
    FList = ReallocSlots(FList, NewCapacity);
    FCapacity = NewCapacity;
}

// TFastListSingle

TFastListSingle::~TFastListSingle()
{
    TFastListSingle::Clear();
}

void TFastListSingle::Delete(int Index)
{
    --FCount;
    if (Index < FCount)
        std::memmove(FList + Index, FList + Index + 1,
                     static_cast<std::size_t>(FCount - Index) * sizeof(float));
}

void TFastListSingle::Clear()
{
    SetCapacity(0);
    FCount = 0;
}

void TFastListSingle::Grow()
{
    SetCapacity(FastListGrowCapacity(FCapacity));
}

void TFastListSingle::SetCapacity(int NewCapacity)
{
    if (NewCapacity == FCapacity)
        return;
    CheckCapacity(NewCapacity);
    FList = ReallocSlots(FList, NewCapacity);
    FCapacity = NewCapacity;
}

} // namespace vorn
