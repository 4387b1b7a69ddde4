// Helpers shared by the tree diagram's units: text measuring and the geometry of nodes and
// their connections.
#pragma once

#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "chart/tree/VornTree.h"

namespace vorn::TreeSupport {

// Text size in the pixels of an image, which is what the nodes are painted on.
inline TTreeTextSize MeasureWith(const QFontMetrics& Metrics, const std::string& Text)
{
    return TTreeTextSize{Metrics.horizontalAdvance(QString::fromStdString(Text)), Metrics.height()};
}

inline std::unique_ptr<QFontMetrics> MetricsOf(const TFont& Font)
{
    QImage device(1, 1, QImage::Format_RGB32);
    return std::make_unique<QFontMetrics>(Font.ToQFont(), &device);
}

// Without an application there is no font database: a rough estimate instead.
inline TTreeTextSize EstimateText(const TFont& Font, const std::string& Text)
{
    return TTreeTextSize{static_cast<int>(Text.size()) * Font.Size(), 2 * Font.Size()};
}

// One text measured without a kept font: with the font database when there is an application,
// the estimate otherwise.
inline TTreeTextSize MeasureAlone(const TFont& Font, const std::string& Text)
{
    if (!QGuiApplication::instance())
        return EstimateText(Font, Text);
    return MeasureWith(*MetricsOf(Font), Text);
}

// Whether two drawing settings draw alike (their change events aside).
inline bool SamePen(const TChartPen& A, const TChartPen& B)
{
    return A.Color() == B.Color() && A.Width() == B.Width() && A.Style() == B.Style() &&
           A.Mode() == B.Mode() && A.Visible() == B.Visible() && A.SmallDots() == B.SmallDots() &&
           A.SmallSpace() == B.SmallSpace() && A.EndStyle() == B.EndStyle();
}

inline bool SameFont(const TFont& A, const TFont& B)
{
    return A.Size() == B.Size() && A.Style() == B.Style() && A.Color() == B.Color() &&
           A.Name() == B.Name();
}

inline bool SameBrush(const TBrush& A, const TBrush& B)
{
    return A.Color() == B.Color() && A.Style() == B.Style() && A.Bitmap() == B.Bitmap();
}

// Visits the shown nodes from Roots in outline order (each node, then the children of an
// expanded one), keeping one frame per level rather than every waiting node.
template <class F> void ForEachShown(const std::vector<TTreeNodeShape*>& Roots, F&& Visit)
{
    struct TFrame {
        const std::vector<TTreeNodeShape*>* List;
        std::size_t Next;
    };
    std::vector<TFrame> frames{{&Roots, 0}};
    while (!frames.empty()) {
        TFrame& f = frames.back();
        if (f.Next == f.List->size()) {
            frames.pop_back();
            continue;
        }
        TTreeNodeShape* n = (*f.List)[f.Next++];
        Visit(n);
        if (n->Expanded() && n->Count() > 0)
            frames.push_back({&n->Children(), 0});
    }
}

inline bool Inside(const TRect& R, int X, int Y)
{
    return X >= R.Left && X < R.Right && Y >= R.Top && Y < R.Bottom;
}

inline bool Intersects(const TRect& A, const TRect& B)
{
    return A.Left < B.Right && B.Left < A.Right && A.Top < B.Bottom && B.Top < A.Bottom;
}

// Distance test of a point against an axis-parallel segment.
inline bool NearSegment(int X, int Y, int X0, int Y0, int X1, int Y1, int Tolerance)
{
    const int L = std::min(X0, X1) - Tolerance, R = std::max(X0, X1) + Tolerance;
    const int T = std::min(Y0, Y1) - Tolerance, B = std::max(Y0, Y1) + Tolerance;
    return X >= L && X <= R && Y >= T && Y <= B;
}

// Middle row of a node, where its connection arrives and its box sits.
inline int MiddleY(const TTreeNodeShape& Node)
{
    return (Node.Y0() + Node.Y1() - 1) / 2;
}

// Column where the connections to a node's children leave it.
inline int ConnectionX(const TTreeNodeShape& Parent, int CrossSize)
{
    return Parent.X0() + CrossSize + 4;
}

} // namespace vorn::TreeSupport

namespace vorn {

template <class F> void TCustomTree::ForConnectionsIn(int Top, int Bottom, F&& Visit) const
{
    const auto [first, last] = RowsIn(Top, Bottom);
    auto visitChildren = [&](const TTreeNodeShape& Parent) {
        if (!Parent.Expanded() || Parent.Count() == 0)
            return;
        const std::vector<TTreeNodeShape*>& children = Parent.Children();
        auto it = std::partition_point(children.begin(), children.end(), [Top](const auto* c) {
            return TreeSupport::MiddleY(*c) < Top;
        });
        for (; it != children.end() && TreeSupport::MiddleY(**it) < Bottom; ++it)
            Visit(ConnectionTo(**it));
        if (it != children.end())
            Visit(ConnectionTo(*children.back()));
    };
    // A parent above the band whose lines reach into it holds the band's first row.
    if (first < FRows.size())
        for (const TTreeNodeShape* p = FRows[first]->Parent(); p; p = p->Parent())
            visitChildren(*p);
    for (std::size_t i = first; i < last; ++i)
        visitChildren(*FRows[i]);
}

} // namespace vorn
