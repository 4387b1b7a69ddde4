// The leaves of a result tree for the figures and reports, walked in place.
#pragma once

#include <vector>

#include "engine/VornCluster.h"

namespace vorn {

// Calls Visit(const TCluster*) for every node without children under Node (Node itself when it
// has none), depth first with the children in order, as ForEachLeaf does. It keeps one frame
// per level of the tree, not every child still to come, so the leaves of a k-means cluster
// (millions of them under one node) are read where they are instead of being copied aside.
template <class F> void WalkLeaves(const TCluster* Node, F&& Visit)
{
    if (Node == nullptr)
        return;
    if (Node->Count() == 0) {
        Visit(Node);
        return;
    }
    struct Frame {
        const TCluster* Node;
        int Next;
    };
    std::vector<Frame> stack{{Node, 0}};
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.Next == top.Node->Count()) {
            stack.pop_back();
            continue;
        }
        const TCluster* child = top.Node->Clusters(top.Next++);
        if (child->Count() == 0)
            Visit(child);
        else
            stack.push_back({child, 0});
    }
}

} // namespace vorn
