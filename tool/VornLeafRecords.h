// The records of a result tree's leaves, read for painting.
#pragma once

#include <vector>

#include "engine/VornCluster.h"

namespace vorn {

// Calls Visit(const TClusterPoint&) for the record of every leaf under Node that has one, in
// WalkLeaves' order. The leaves of one node (a k-means cluster's points, millions of them) and
// their records lie anywhere in memory, so those a few places ahead are fetched while the
// current one is read.
template <class F> void ForEachLeafRecord(const TCluster* Node, F&& Visit)
{
    if (Node == nullptr)
        return;
    if (Node->Count() == 0) {
        if (Node->Data())
            Visit(*Node->Data());
        return;
    }
    constexpr int Ahead = 16;
    struct Frame {
        const TCluster* Node;
        int Next;
    };
    std::vector<Frame> stack{{Node, 0}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        const int n = top.Node->Count();
        if (top.Next == n) {
            stack.pop_back();
            continue;
        }
        const int j = top.Next++;
        if (j + 2 * Ahead < n)
            __builtin_prefetch(top.Node->Clusters(j + 2 * Ahead));
        if (j + Ahead < n)
            __builtin_prefetch(top.Node->Clusters(j + Ahead)->Data());
        const TCluster* child = top.Node->Clusters(j);
        if (child->Count() != 0)
            stack.push_back({child, 0});
        else if (child->Data())
            Visit(*child->Data());
    }
}

} // namespace vorn
