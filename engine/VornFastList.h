// The engine's own growable arrays: no change notification, no range checks, no ownership,
// one fixed growth rule. They keep the inner loops of the algorithms down to a few
// instructions per access.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

namespace vorn {

// The capacity after one growth step: +4 up to 8 slots, +16 up to 64, then +25 %.
// From an empty list: 4, 8, 12, 28, 44, 60, 76, 95, 118, 147, 183, …
int FastListGrowCapacity(int Capacity);
// Raises ERangeError for a capacity a list cannot take.
[[noreturn]] void RaiseListCapacityError(int Capacity);

// A growable array of trivially copyable slots (object references or Singles). It never frees
// an item; descendants that own their items free them in their own Clear (and call it from
// their own destructor).
template <class T> class TFastSlots {
public:
    TFastSlots() = default;
    virtual ~TFastSlots();
    TFastSlots(const TFastSlots&) = delete;
    TFastSlots& operator=(const TFastSlots&) = delete;

    // Number of allocated slots.
    int Capacity() const { return FCapacity; }
    // Number of used slots, 0 ≤ Count ≤ Capacity.
    int Count() const { return FCount; }
    // The slot block (null while Capacity is 0); slots 0 … Count − 1 hold the items, read and
    // overwritten in place by position.
    T* List() const { return FList; }

    void Add(T Item)
    {
        if (FCount == FCapacity)
            Grow();
        FList[FCount] = Item;
        ++FCount;
    }
    // Removes the slot with one block move; the item itself stays alive. No range check.
    void Delete(int Index);
    T Items(int Index) const { return FList[Index]; }
    // Overwrites a slot in place; the previous item is not freed. No range check.
    void SetItems(int Index, T Item) { FList[Index] = Item; }
    // Forgets the items at and above NewCount without freeing them and without releasing the
    // block (a list that merely refers to items empties itself this way). No range check.
    void SetCount(int NewCount) { FCount = NewCount; }

    // Releases the slot block and empties the list; items are not freed.
    virtual void Clear();
    void Grow() { SetCapacity(FastListGrowCapacity(FCapacity)); }
    // Reallocates to NewCapacity slots, keeping the slots that remain; 0 releases the block.
    // Count is not touched. A negative capacity raises ERangeError.
    void SetCapacity(int NewCapacity);

protected:
    int FCapacity = 0;
    int FCount = 0;
    T* FList = nullptr;
};

// A slot list that owns its items: clearing it or destroying it frees them, and Free removes
// one item and frees it. T must be complete where the list's members are used.
template <class T> class TFastObjectList : public TFastSlots<T*> {
public:
    TFastObjectList() = default;
    ~TFastObjectList() override { TFastObjectList::Clear(); }

    // Frees every item from position 0 up, then releases the slot block.
    void Clear() override
    {
        for (int i = 0; i < this->FCount; ++i)
            delete this->FList[i];
        TFastSlots<T*>::Clear();
    }
    // Removes the item at Index (the later ones move down one place) and frees it.
    void Free(int Index)
    {
        T* item = this->FList[Index];
        this->Delete(Index);
        delete item;
    }
    // Removes and frees every item for which Pred holds, from position 0 up, in one pass; the
    // others close up in their order.
    template <class P> void FreeWhere(P&& Pred)
    {
        int kept = 0;
        for (int i = 0; i < this->FCount; ++i) {
            T* item = this->FList[i];
            if (Pred(static_cast<const T*>(item)))
                delete item;
            else
                this->FList[kept++] = item;
        }
        this->FCount = kept;
    }
};

template <class T> TFastSlots<T>::~TFastSlots()
{
    TFastSlots::Clear();
}

template <class T> void TFastSlots<T>::Delete(int Index)
{
    --FCount;
    if (Index < FCount)
        std::memmove(static_cast<void*>(FList + Index), FList + Index + 1,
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
        RaiseListCapacityError(NewCapacity);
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

extern template class TFastSlots<void*>;
extern template class TFastSlots<float>;

// A growable array of object references.
using TFastList = TFastSlots<void*>;
// The same list on Single slots.
using TFastListSingle = TFastSlots<float>;

} // namespace vorn
