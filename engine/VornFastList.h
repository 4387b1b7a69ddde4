// The engine's own growable arrays: no change notification, no range checks, no ownership,
// one fixed growth rule. They keep the inner loops of the algorithms down to a few
// instructions per access.
#pragma once

#include <cstdint>

namespace vorn {

// The capacity after one growth step: +4 up to 8 slots, +16 up to 64, then +25 %.
// From an empty list: 4, 8, 12, 28, 44, 60, 76, 95, 118, 147, 183, …
int FastListGrowCapacity(int Capacity);

// A growable array of object references. It never frees an item; descendants that own their
// items free them in their own Clear (and call it from their own destructor).
class TFastList {
public:
    TFastList() = default;
    virtual ~TFastList();
    TFastList(const TFastList&) = delete;
    TFastList& operator=(const TFastList&) = delete;

    // Number of allocated slots.
    int Capacity() const { return FCapacity; }
    // Number of used slots, 0 ≤ Count ≤ Capacity.
    int Count() const { return FCount; }
    // The slot block (null while Capacity is 0); slots 0 … Count − 1 hold the items.
    void** List() const { return FList; }

    void Add(void* Item)
    {
        if (FCount == FCapacity)
            Grow();
        FList[FCount] = Item;
        ++FCount;
    }
    // Removes the slot with one block move; the item itself stays alive. No range check.
    void Delete(int Index);
    void* Items(int Index) const { return FList[Index]; }
    // Overwrites a slot in place; the previous item is not freed. No range check.
    void SetItems(int Index, void* Item) { FList[Index] = Item; }
    // Forgets the items at and above NewCount without freeing them and without releasing the
    // block (a list that merely refers to items empties itself this way). No range check.
    void SetCount(int NewCount) { FCount = NewCount; }

    // Releases the slot block and empties the list; items are not freed.
    virtual void Clear();
    void Grow();
    // Reallocates to NewCapacity slots, keeping the slots that remain; 0 releases the block.
    // Count is not touched. A negative capacity raises ERangeError.
    void SetCapacity(int NewCapacity);

protected:
    int FCapacity = 0;
    int FCount = 0;
    void** FList = nullptr;
};

// The same list on Single slots.
class TFastListSingle {
public:
    TFastListSingle() = default;
    virtual ~TFastListSingle();
    TFastListSingle(const TFastListSingle&) = delete;
    TFastListSingle& operator=(const TFastListSingle&) = delete;

    int Capacity() const { return FCapacity; }
    int Count() const { return FCount; }
    // The values; read and overwritten in place by position.
    float* List() const { return FList; }

    void Add(float Value)
    {
        if (FCount == FCapacity)
            Grow();
        FList[FCount] = Value;
        ++FCount;
    }
    void Delete(int Index);
    float Items(int Index) const { return FList[Index]; }
    void SetItems(int Index, float Value) { FList[Index] = Value; }

    virtual void Clear();
    void Grow();
    void SetCapacity(int NewCapacity);

protected:
    int FCapacity = 0;
    int FCount = 0;
    float* FList = nullptr;
};

} // namespace vorn
