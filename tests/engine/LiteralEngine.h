// The engine's k-means and hierarchical runs as they were before their working layouts were
// rebuilt for speed: a move renumbers the positions behind the leaf that leaves, and every
// merge moves the column of the node that leaves out of every row above it. They run on the
// engine's own trees and provider, so the cross-check compares the fast runs with them tree by
// tree and call by call.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/VornClustering.h"
#include "platform/core/SysUtils.h"
#include "platform/core/System.h"

namespace vorn::literal {

class TLiteralKMeans : public TBaseClustering {
public:
    using TBaseClustering::TBaseClustering;
    int NumClusters = 5;
    int MaxIterations = 1000;
    int Passes = 0;

    TCluster* Execute() override
    {
        Passes = 0;
        return ExecuteRun([this] { Run(); });
    }

private:
    void Run()
    {
        const int n = FCount;
        const int k = NumClusters;
        // Checked before the casts below, where a negative k would wrap to a huge std::size_t.
        // Zero is allowed and leaves the points unassigned.
        if (k < 0)
            throw ERangeError("Range check error: " + std::to_string(k) + " clusters");
        TCluster* root = FRoot.get();
        for (int c = 0; c < k; ++c)
            root->AddCluster(FProvider->NewData(FProvider->PointData(Random(n))), true);
        std::vector<int> assignment(static_cast<std::size_t>(n), -1);
        // Flat k by n table: entry c * n + p is the leaf position of point p in cluster c,
        // meaningful just while p is assigned to c.
        std::vector<int> position(static_cast<std::size_t>(k) * static_cast<std::size_t>(n), -1);
        std::vector<TCluster*> clusters(static_cast<std::size_t>(k));
        std::vector<PClusterPoint> centres(static_cast<std::size_t>(k));
        std::vector<std::vector<int>> members(static_cast<std::size_t>(k));
        for (int c = 0; c < k; ++c) {
            clusters[c] = root->Clusters(c);
            // Fetched once and read in every pass, so CalcCenter has to update this record in
            // place.
            centres[c] = clusters[c]->Data();
        }
        TClusterProvider* provider = FProvider;
        int pass = 0;
        int moves;
        do {
            moves = 0;
            for (int p = 0; p < n; ++p) {
                const PClusterPoint point = provider->PointData(p);
                float best = VornNoDistance;
                int nearest = -1;
                for (int c = 0; c < k; ++c) {
                    const float d = provider->PointDistance(point, centres[c]);
                    // The negated test keeps the lower cluster on equal distances but lets a NaN
                    // in, which then gives way to whatever follows: 3, NaN, 7 ends with 7.
                    if (!(d >= best)) {
                        best = d;
                        nearest = c;
                    }
                }
                if (nearest < 0)
                    continue;
                const int current = pass == 0 ? -1 : assignment[p];
                if (current == nearest)
                    continue;
                ++moves;
                TCluster* target = clusters[nearest];
                target->AddCluster(point, false);
                members[nearest].push_back(p);
                // The leaf leaves its old cluster by position. With members 4, 7, 9 and point 7
                // leaving, leaf is 1, the list becomes 4, 9 and the position of 9 drops from 2 to
                // 1.
                if (current >= 0) {
                    TCluster* source = clusters[current];
                    int* sourcePositions = position.data() + static_cast<std::size_t>(current) * n;
                    const int leaf = sourcePositions[p];
                    source->Free(leaf);
                    std::vector<int>& left = members[current];
                    left.erase(left.begin() + leaf);
                    for (int i = leaf; i < static_cast<int>(left.size()); ++i)
                        sourcePositions[left[i]] = i;
                }
                assignment[p] = nearest;
                position[static_cast<std::size_t>(nearest) * n + p] = target->Count() - 1;
            }
            // Centres move after the whole pass, so the nearest cluster of a point does not depend
            // on points handled earlier in it.
            for (int c = 0; c < k; ++c)
                provider->CalcCenter(clusters[c]);
            ++pass;
        } while (moves > 0 && pass < MaxIterations);
        Passes = pass;
        int i = 0;
        // Empty clusters are removed last, since the loop above addresses clusters by index. After
        // a removal i stays, as the next cluster has moved into that slot.
        while (i < root->Count()) {
            if (root->Clusters(i)->Count() == 0)
                root->Free(i);
            else
                ++i;
        }
    }
};

class TLiteralHierarchical : public TBaseClustering {
public:
    using TBaseClustering::TBaseClustering;
    int NumClusters = 5;

    TCluster* Execute() override
    {
        return ExecuteRun([this] { Run(); });
    }

private:
    void Run()
    {
        TCluster* root = FRoot.get();
        for (int p = 0; p < FCount; ++p)
            root->AddCluster(FProvider->PointData(p), false);
        FMatrix = std::make_unique<TMatrixList>();
        const int n = FCount;
        for (int i = 0; i < n; ++i) {
            const PClusterPoint p = FProvider->PointData(i);
            auto row = std::make_unique<TMatrix>();
            // Row i holds the distances to the nodes after i: column k stands for node i + k + 1,
            // and the last row is empty.
            for (int j = i + 1; j < n; ++j)
                row->AddEntry(FProvider->PointDistance(p, FProvider->PointData(j)));
            FMatrix->Add(row.release());
        }
        // The test comes after the merge, so 3 points with NumClusters 5 are still merged once, to
        // 2 nodes, if a pair is found.
        do {
            if (!FindAndMerge())
                break;
        } while (FCount > NumClusters);
        FMatrix.reset();
        FProvider->CalcCenter(root);
    }

    bool FindAndMerge()
    {
        TCluster* root = FRoot.get();
        TMatrix** rows = FMatrix->List();
        float best = VornNoDistance;
        int p = -1;
        int q = -1;
        for (int i = 0; i < FCount; ++i) {
            if (best > rows[i]->MinValue()) {
                best = rows[i]->MinValue();
                p = i;
                q = i + rows[i]->MinIndex() + 1;
            }
        }
        if (p < 0)
            return false;
        TCluster* a = root->Clusters(p);
        TCluster* b = root->Clusters(q);
        auto* c = new TCluster(true);
        c->SetData(FProvider->NewData(nullptr));
        root->SetItems(p, c);
        c->Add(a);
        c->Add(b);
        --FCount;
        // b lives on under c, so slot q leaves the root's list without the node being freed. Since
        // p < q, slot p keeps its place.
        root->Delete(q);
        FProvider->CalcCenter(c);
        // Column q goes from the rows above q; later rows have no such column. With q = 5, row 2
        // loses column 2: a minimum at 3 moves to 2, one at 2 makes the row dirty, one at 1 stays.
        for (int i = 0; i < q; ++i) {
            TMatrix* row = rows[i];
            const int k = q - i - 1;
            const int minIndex = row->MinIndex();
            row->SetMinDirty(k == minIndex);
            row->Delete(k);
            if (k < minIndex)
                row->SetMinIndex(minIndex - 1);
        }
        // rows was fetched before this call and is used after it, so Free has to close the gap
        // within the same array.
        FMatrix->Free(q);
        TMatrix* rowP = rows[p];
        float* entries = rowP->List();
        for (int j = p + 1; j < FCount; ++j)
            entries[j - p - 1] = ClusterDistance(c, root->Clusters(j));
        rowP->UpdateMin();
        for (int k = 0; k < p; ++k) {
            const float d = ClusterDistance(root->Clusters(k), c);
            TMatrix* row = rows[k];
            const int index = p - k - 1;
            row->List()[index] = d;
            if (row->MinDirty())
                continue;
            if (!(d >= row->MinValue())) {
                row->SetMinValue(d);
                row->SetMinIndex(index);
            } else if (row->MinIndex() == index) {
                // The old minimum was overwritten by a value no smaller, so another column may now
                // be the lowest; the rescan waits for the loop below.
                row->SetMinDirty(true);
            }
        }
        for (int i = 0; i < q; ++i)
            if (rows[i]->MinDirty())
                rows[i]->UpdateMin();
        return true;
    }

    std::unique_ptr<TMatrixList> FMatrix;
};

} // namespace vorn::literal
