// The triangular distance matrix of hierarchical clustering: row i holds the distances from
// top-level node i to nodes i + 1 … N − 1 (entry k is the distance to node i + 1 + k), and
// each row caches its own minimum so the closest pair is found from the N cached minima.
#pragma once

#include "engine/VornCluster.h"
#include "engine/VornFastList.h"

namespace vorn {

// One row of the matrix with its cached minimum.
class TMatrix : public TFastListSingle {
public:
    // The smallest entry as last computed; VornNoDistance when the row has none.
    float MinValue() const { return FMinValue; }
    void SetMinValue(float Value) { FMinValue = Value; }
    // The position of MinValue in the row; −1 when none.
    int MinIndex() const { return FMinIndex; }
    void SetMinIndex(int Value) { FMinIndex = Value; }
    // MinValue/MinIndex may be stale and must be recomputed by UpdateMin.
    bool MinDirty() const { return FMinDirty; }
    void SetMinDirty(bool Value) { FMinDirty = Value; }

    // Appends an entry and keeps the cached minimum: an entry that is not greater than or
    // equal to the minimum (a smaller one, or NaN) takes its place.
    void AddEntry(float Value)
    {
        Add(Value);
        if (!(Value >= FMinValue)) {
            FMinValue = Value;
            FMinIndex = FCount - 1;
        }
    }
    // Recomputes the minimum; the earliest position wins a tie, a NaN entry replaces it.
    void UpdateMin();

private:
    float FMinValue = VornNoDistance;
    int FMinIndex = -1;
    bool FMinDirty = false;
};

// The rows of the matrix; owns and frees them (Clear frees every row from position 0 up,
// Free one row).
class TMatrixList : public TFastObjectList<TMatrix> {
public:
    TMatrix* Rows(int Index) const { return FList[Index]; }
};

extern template class TFastSlots<TMatrix*>;
extern template class TFastObjectList<TMatrix>;

} // namespace vorn
