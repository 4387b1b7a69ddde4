// Helpers shared by the tree diagram tests: presses aimed at a node or its expand box, in the
// tree's client pixels.
#pragma once

#include <gtest/gtest.h>

#include "chart/tree/VornTree.h"

namespace vorn::test {

inline TPoint CenterOf(const TCustomTree& Tree, const TTreeNodeShape& Node)
{
    return Tree.TreeToClient((Node.X0() + Node.X1()) / 2, (Node.Y0() + Node.Y1()) / 2);
}

inline void PressOn(TCustomTree& Tree, const TTreeNodeShape& Node, TMouseButton Button = mbLeft)
{
    Tree.Realign();
    const TPoint p = CenterOf(Tree, Node);
    Tree.MouseDown(Button, 0, p.X, p.Y);
    Tree.MouseUp(Button, 0, p.X, p.Y);
}

inline void PressOnBox(TCustomTree& Tree, const TTreeNodeShape& Node)
{
    Tree.Realign();
    const TRect b = Tree.CrossBoxRect(Node);
    const TPoint p = Tree.TreeToClient((b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2);
    Tree.MouseDown(mbLeft, 0, p.X, p.Y);
    Tree.MouseUp(mbLeft, 0, p.X, p.Y);
}

// A point of the client area far from every node, box and connection.
inline void PressOnBackground(TCustomTree& Tree, TMouseButton Button = mbLeft)
{
    Tree.Realign();
    const int x = Tree.Width() - 2;
    const int y = Tree.Height() - 2;
    Tree.MouseDown(Button, 0, x, y);
    Tree.MouseUp(Button, 0, x, y);
}

} // namespace vorn::test
