// Painting of the tree diagram: connections, expand boxes and nodes over the page.
#include "chart/tree/VornTree.h"

#include <QImage>

#include <algorithm>
#include <utility>
#include <vector>

#include "chart/canvas/VornCanvas.h"
#include "chart/tree/VornTreeSupport.h"

namespace vorn {

namespace {

// The setters skip an unchanged value, so copying field by field tells the canvas only of what
// differs from the node before.
void SetFontTo(TFont& Dest, const TFont& Source, TColor Color)
{
    // The colour is passed separately because a selected node is written in the highlight's text
    // colour, not its font's.
    Dest.SetName(Source.Name());
    Dest.SetSize(Source.Size());
    Dest.SetStyle(Source.Style());
    Dest.SetColor(Color);
}

// Visibility is not copied, so callers test it before they draw.
void SetPenTo(TPen& Dest, const TPen& Source)
{
    Dest.SetColor(Source.Color());
    Dest.SetWidth(Source.Width());
    Dest.SetStyle(Source.Style());
    Dest.SetMode(Source.Mode());
}

// The keyboard focus: a dotted frame just inside R.
void DrawFocusFrame(TCanvas& Canvas, const TRect& R)
{
    Canvas.Pen().SetColor(clBlack);
    Canvas.Pen().SetWidth(1);
    Canvas.Pen().SetStyle(psDot);
    Canvas.Brush().SetStyle(bsClear);
    Canvas.Rectangle(R.Left, R.Top, R.Right, R.Bottom);
    Canvas.Pen().SetStyle(psSolid);
}

} // namespace

using namespace TreeSupport;

void TCustomTree::Draw(const TRect& Rect)
{
    FillBackground(Rect);
    PaintTree(Canvas().ReferenceCanvas(), Rect);
}

void TCustomTree::PaintTree(TCanvas& Canvas, const TRect& Rect)
{
    // Must come first: it may move nodes and clamp the vertical offset, and both the offsets and
    // the visible rectangle are read below.
    Realign();
    if (Zoom().Percent() == 100) {
        Canvas.SetClipRect(Rect);
        // Subtracting the target's corner shifts the drawing into Rect: with offset 30 and
        // Rect.Left 5 the origin is 25, so tree column 40 lands on 15.
        DrawDiagram(Canvas, Rect.Width(), Rect.Height(), HorizOffset() - Rect.Left,
                    VertOffset() - Rect.Top);
        Canvas.ClearClipRect();
    } else {
        // Drawn at its own size, then scaled onto the target.
        const TRect view = VisibleTreeRect();
        // At least one pixel each way, as an empty view would give a null image. If the image
        // still cannot be created, the background stays as drawn.
        QImage image(std::max(1, view.Width()), std::max(1, view.Height()), QImage::Format_RGB32);
        if (!image.isNull()) {
            TCanvas c(&image);
            c.BeginPaint();
            c.Brush().SetStyle(bsSolid);
            c.Brush().SetColor(Color());
            // A new QImage has undefined content, so the page colour is laid down before the
            // diagram.
            c.FillRect(TRect{0, 0, image.width(), image.height()});
            DrawDiagram(c, image.width(), image.height(), view.Left, view.Top);
            // Painting has to end before the image is read as the source of the copy.
            c.EndPaint();
            Canvas.CopyRect(Rect, image, TRect{0, 0, image.width(), image.height()});
        }
    }
    // The zoom frame uses the drag points as they are, after the scaled copy, so its line is not
    // scaled with the diagram.
    if (FDrag == TDrag::Zoom) {
        Canvas.Pen().SetColor(clBlack);
        Canvas.Pen().SetWidth(1);
        Canvas.Pen().SetStyle(psDot);
        Canvas.Brush().SetStyle(bsClear);
        Canvas.Rectangle(FDragStart.X, FDragStart.Y, FDragCurrent.X, FDragCurrent.Y);
        // Puts back solid styles for whatever is drawn next on this canvas.
        Canvas.Pen().SetStyle(psSolid);
        Canvas.Brush().SetStyle(bsSolid);
    }
}

void TCustomTree::DrawDiagram(TCanvas& Canvas, int Width, int Height, int OriginX, int OriginY)
{
    // Tree pixels (x, y) land on (x − OriginX, y − OriginY); only what meets the view is drawn.
    const TRect view{OriginX, OriginY, OriginX + Width, OriginY + Height};
    const int s = FCrossBox.Size();
    const bool focused = Focused();
    const TTreeNodeShape* focusFrame =
        FFocusedShape && FFocusedShape->Visible() ? FFocusedShape : FSelected.FirstSelected();
    if (focusFrame && !focusFrame->Visible())
        focusFrame = nullptr;

    int cutX = 0, cutTop = 0, cutBottom = 0, cutWidth = -1;
    TColor cutColor = clNone;
    auto drawConnection = [&](const TTreeConnection& c) {
        const TTreeNodeShape& from = *c.FromShape();
        const TTreeNodeShape& to = *c.ToShape();
        const TChartPen& pen = c.Border();
        if (!to.Visible() || !pen.Visible())
            return;
        const int x = ConnectionX(from, s);
        const int y = MiddleY(to);
        if (!Intersects(TRect{x, from.Y1(), to.X0() + 1, y + 1}, view))
            return;
        SetPenTo(Canvas.Pen(), pen);
        // A solid line is cut to the view (a node of many children has lines running far
        // below it); a patterned one keeps its start, which sets its pattern's phase.
        int top = from.Y1();
        int bottom = y;
        if (pen.Style() == psSolid && !pen.SmallDots()) {
            top = std::max(top, view.Top - pen.Width() - 1);
            bottom = std::min(bottom, view.Bottom + pen.Width() + 1);
        }
        if (bottom != y) {
            // Cut short: every later child below the view would draw this very line again.
            const TPen& p = Canvas.Pen();
            if (x == cutX && top == cutTop && bottom == cutBottom && p.Color() == cutColor &&
                p.Width() == cutWidth && p.Mode() == pmCopy)
                return;
            cutX = x, cutTop = top, cutBottom = bottom, cutColor = p.Color(), cutWidth = p.Width();
        }
        Canvas.MoveTo(x - OriginX, top - OriginY);
        Canvas.LineTo(x - OriginX, bottom - OriginY);
        if (bottom == y)
            Canvas.LineTo(to.X0() - OriginX, y - OriginY);
    };

    auto drawNode = [&](const TTreeNodeShape& n) {
        if (!n.Visible())
            return;
        if (ShowsCross(n)) {
            const TRect b = CrossBoxRect(n);
            if (Intersects(b, view)) {
                Canvas.Pen().SetColor(clGray);
                Canvas.Pen().SetWidth(1);
                Canvas.Pen().SetStyle(psSolid);
                Canvas.Brush().SetStyle(bsSolid);
                Canvas.Brush().SetColor(clWhite);
                Canvas.Rectangle(b.Left - OriginX, b.Top - OriginY, b.Right - OriginX,
                                 b.Bottom - OriginY);
                const int cx = (b.Left + b.Right) / 2 - OriginX;
                const int cy = (b.Top + b.Bottom) / 2 - OriginY;
                const int arm = std::max(0, s - 2);
                Canvas.Pen().SetColor(clBlack);
                Canvas.MoveTo(cx - arm, cy);
                Canvas.LineTo(cx + arm + 1, cy);
                if (!n.Expanded()) {
                    Canvas.MoveTo(cx, cy - arm);
                    Canvas.LineTo(cx, cy + arm + 1);
                }
            }
        }
        // Rows and the left edge first: a node out of view is never measured.
        if (n.Y1() <= view.Top || n.Y0() >= view.Bottom || n.X0() >= view.Right)
            return;
        const TRect r = n.Bounds();
        if (!Intersects(r, view))
            return;
        const TRect d{r.Left - OriginX, r.Top - OriginY, r.Right - OriginX, r.Bottom - OriginY};
        TColor textColor = n.Font().Color();
        if (n.Selected()) {
            Canvas.Brush().SetStyle(bsSolid);
            Canvas.Brush().SetColor(focused ? clHighlight : clInactiveCaption);
            Canvas.FillRect(d);
            textColor = focused ? clHighlightText : clInactiveCaptionText;
        } else if (n.Brush().Style() != bsClear) {
            Canvas.Brush().SetStyle(n.Brush().Style());
            Canvas.Brush().SetColor(n.Brush().Color());
            Canvas.FillRect(d);
        }
        const TChartPen& border = n.CurrentBorder();
        if (border.Visible()) {
            SetPenTo(Canvas.Pen(), border);
            Canvas.Brush().SetStyle(bsClear);
            Canvas.Rectangle(d);
        }
        SetFontTo(Canvas.Font(), n.Font(), textColor);
        Canvas.TextOut(d.Left + TTreeNodeShape::TextPaddingX, d.Top + TTreeNodeShape::TextPaddingY,
                       n.Text());
        if (focused && &n == focusFrame)
            DrawFocusFrame(Canvas, d);
    };

    // With the rows in order only what meets the view is visited, in the order of making, as
    // the whole lists below would paint it.
    const bool ordered = RowsOrdered();
    if (ordered && UniformConnections()) {
        const int margin = UniformConnectionWidth() + 4;
        std::vector<const TTreeConnection*> shown;
        ForConnectionsIn(view.Top - margin, view.Bottom + margin, [&](const TTreeConnection* c) {
            if (c)
                shown.push_back(c);
        });
        std::sort(shown.begin(), shown.end(), [](const auto* a, const auto* b) {
            return a->ToShape()->FIndex < b->ToShape()->FIndex;
        });
        for (const TTreeConnection* c : shown)
            drawConnection(*c);
    } else {
        for (const auto& c : FConnections)
            drawConnection(*c);
    }

    Canvas.SetBackMode(bkTransparent);
    if (ordered) {
        const auto [first, last] = RowsIn(view.Top, view.Bottom);
        std::vector<const TTreeNodeShape*> shown(FRows.begin() + static_cast<std::ptrdiff_t>(first),
                                                 FRows.begin() + static_cast<std::ptrdiff_t>(last));
        std::sort(shown.begin(), shown.end(),
                  [](const auto* a, const auto* b) { return a->FIndex < b->FIndex; });
        for (const TTreeNodeShape* n : shown)
            drawNode(*n);
    } else {
        for (const auto& n : FShapes)
            drawNode(*n);
    }
    // With the focus and no node to carry it, the frame goes round the whole view.
    if (focused && !focusFrame)
        DrawFocusFrame(Canvas, TRect{0, 0, Width, Height});
    Canvas.Brush().SetStyle(bsSolid);
}

} // namespace vorn
