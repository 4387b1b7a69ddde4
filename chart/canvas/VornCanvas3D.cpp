// The 3D projection of the chart canvas and the 3D primitives of the plain, smooth and
// neutral canvases.
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "chart/canvas/VornCanvas.h"

namespace vorn {

namespace {

constexpr double DegToRad = 0.017453292519943295;

// Positive when the turn from U to V is clockwise on the screen, where Y grows downward: (1, 0) to
// (0, 1) gives 1. The products are 64-bit because projected coordinates may be near 2^28, and
// their products would overflow an int.
std::int64_t Cross(const TPoint& U, const TPoint& V)
{
    return std::int64_t(U.X) * V.Y - std::int64_t(V.X) * U.Y;
}

TPoint Minus(const TPoint& A, const TPoint& B)
{
    return TPoint{A.X - B.X, A.Y - B.Y};
}

// Resolves Color to plain RGB first, then takes Amount off each channel and stops at 0 so that no
// channel wraps: (200, 100, 50) less 128 gives (72, 0, 0).
TColor Darker(TColor Color, int Amount)
{
    const TColor C = ColorToRGB(Color) & 0xFFFFFF;
    return RGB(std::max(GetRValue(C) - Amount, 0), std::max(GetGValue(C) - Amount, 0),
               std::max(GetBValue(C) - Amount, 0));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TCanvas3D

void TCanvas3D::SetProjection(const TProjectionView& V, const TRect& ChartRect, int Width3D)
{
    FChartRect = ChartRect;
    FWidth3D = Width3D;
    FIs3D = V.Is3D;
    FIsOrthogonal = FIs3D && V.Orthogonal;

    // Angles above 90 are mirrored, so depth runs to the left: 135 becomes Dx −1 with angle 45 and
    // Dy 1. Close to 90 the tangent would explode, so Dy falls back to 1 there.
    double A = V.OrthoAngle;
    FOrthoDx = 1;
    if (A > 90) {
        FOrthoDx = -1;
        A = 180 - A;
    }
    FOrthoDy = std::cos(A * DegToRad) < 0.01 ? 1 : std::tan(A * DegToRad);

    FZoom = FIs3D ? V.Zoom * 0.01 : 1;

    // The rotation centre is read only here, so a new one takes effect at the next SetProjection.
    // The origin is the centre plus the view offset: the offset moves the picture without moving
    // the point it turns about.
    FXCenter = (ChartRect.Left + ChartRect.Right) / 2 + RoundPixel(FRotationCenter.X);
    FYCenter = (ChartRect.Top + ChartRect.Bottom) / 2 + RoundPixel(FRotationCenter.Y);
    FZCenter = RoundPixel(Width3D * 0.5 + FRotationCenter.Z);
    FXOrigin = FXCenter + RoundPixel(V.HorizOffset);
    FYOrigin = FYCenter + RoundPixel(V.VertOffset);

    FPerspective = V.Perspective > 0;
    // Dividing by the chart width makes the foreshortening independent of the chart's size. With
    // Perspective 15, zoom 1 and width 300, a point 300 deeper than the centre is divided by 1.1.
    // An empty rectangle counts as 1 pixel wide to keep the division defined.
    if (FPerspective) {
        const int W = ChartRect.Width() > 0 ? ChartRect.Width() : 1;
        FPerspectiveFactor = V.Perspective * FZoom * (1.0 / 150) / W;
    }

    // The sines and cosines keep their old values in flat and orthogonal views, where nothing
    // reads them. Tilt is rounded to whole degrees, so a tilt of 0.4 counts as none and takes the
    // shorter path in ProjectPoint.
    FTilted = false;
    if (FIs3D && !FIsOrthogonal) {
        const double e = -V.Elevation * DegToRad;
        const double r = -V.Rotation * DegToRad;
        const int TiltDegrees = RoundPixel(V.Tilt);
        const double t = TiltDegrees * DegToRad;
        FSinE = std::sin(e);
        FCosE = std::cos(e);
        FSinR = std::sin(r);
        FCosR = std::cos(r);
        FSinT = std::sin(t);
        FCosT = std::cos(t);
        FTilted = TiltDegrees != 0;
    }
}

TPoint TCanvas3D::ProjectPoint(int X, int Y, int Z) const
{
    // A flat view ignores depth, zoom and offsets alike.
    if (!FIs3D)
        return TPoint{X, Y};
    // Depth is measured from 0 here, not from the Z centre, so at zoom 1 without offsets the plane
    // Z = 0 stays where it is. With centre (200, 150) and angle 45, the point (100, 100, 20) lands
    // on (120, 80): 20 to the right and 20 up.
    if (FIsOrthogonal)
        return TPoint{RoundPixel((Z * FOrthoDx + (X - FXCenter)) * FZoom) + FXOrigin,
                      FYOrigin + RoundPixel((Y - FYCenter - Z * FOrthoDy) * FZoom)};
    // The point is taken relative to the centre, turned by the rotation (c sideways, f in depth),
    // then by the elevation, and last by the tilt within the screen plane.
    const double x = X - FXCenter;
    const double y = Y - FYCenter;
    const double w = Z - FZCenter;
    const double f = w * FCosR - x * FSinR;
    // The divisor grows with depth, so farther points shrink toward the origin. It reaches 0 at
    // the eye, where RoundPixel clamps the result, and is negative behind it, where the picture
    // flips; ProjectedBox tests for both.
    const double g =
        FPerspective ? FZoom / ((FCosE * f + y * FSinE) * FPerspectiveFactor + 1) : FZoom;
    const double c = x * FCosR + w * FSinR;
    if (FTilted) {
        const double h = y * FCosE - FSinE * f;
        return TPoint{RoundPixel(g * (FCosT * c - FSinT * h)) + FXOrigin,
                      FYOrigin + RoundPixel(g * (h * FCosT + c * FSinT))};
    }
    return TPoint{RoundPixel(g * c) + FXOrigin, FYOrigin + RoundPixel(g * (y * FCosE - f * FSinE))};
}

bool TCanvas3D::ProjectedBox(int X0, int X1, int Y0, int Y1, int Z0, int Z1, TRect& Extent) const
{
    const bool perspective = FIs3D && !FIsOrthogonal && FPerspective;
    // Starts inside out, so the first corner sets all four sides.
    Extent = TRect{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (int k = 0; k < 8; ++k) {
        // The bits of k choose one end of each axis, which visits all eight corners; the two ends
        // of an axis may come in either order.
        const int X = k & 1 ? X1 : X0, Y = k & 2 ? Y1 : Y0, Z = k & 4 ? Z1 : Z0;
        if (perspective) {
            const double f = (Z - FZCenter) * FCosR - (X - FXCenter) * FSinR;
            // The same divisor as in ProjectPoint, so the two must change together. Writing the
            // test as "not greater than 0" also rejects NaN. On false, Extent holds only the
            // corners seen so far.
            if (!((FCosE * f + (Y - FYCenter) * FSinE) * FPerspectiveFactor + 1 > 0))
                return false;
        }
        const TPoint P = ProjectPoint(X, Y, Z);
        Extent.Left = std::min(Extent.Left, P.X);
        Extent.Right = std::max(Extent.Right, P.X);
        Extent.Top = std::min(Extent.Top, P.Y);
        Extent.Bottom = std::max(Extent.Bottom, P.Y);
    }
    return true;
}

void TCanvas3D::AssignSettings(const TVornCanvas& Source)
{
    TVornCanvas::AssignSettings(Source);
    // Only the rotation centre is carried over, and only from another 3D canvas. The projection
    // worked out from it is not, so SetProjection must run before this canvas projects.
    if (const auto* C = dynamic_cast<const TCanvas3D*>(&Source))
        FRotationCenter = C->FRotationCenter;
}

void TCanvas3D::MoveTo3D(int X, int Y, int Z)
{
    const TPoint P = ProjectPoint(X, Y, Z);
    MoveTo(P.X, P.Y);
}

void TCanvas3D::LineTo3D(int X, int Y, int Z)
{
    const TPoint P = ProjectPoint(X, Y, Z);
    LineTo(P.X, P.Y);
}

void TCanvas3D::LineWithZ(int X0, int Y0, int X1, int Y1, int Z)
{
    MoveTo3D(X0, Y0, Z);
    LineTo3D(X1, Y1, Z);
}

void TCanvas3D::RectangleZ(int Left, int Top, int Right, int Bottom, int Z)
{
    // The corners go round the outline in order. They are drawn as a polygon because a rotated
    // view turns the rectangle into a general quadrilateral.
    const TPoint P[4] = {ProjectPoint(Left, Top, Z), ProjectPoint(Right, Top, Z),
                         ProjectPoint(Right, Bottom, Z), ProjectPoint(Left, Bottom, Z)};
    Polygon(P, 4);
}

void TCanvas3D::RectangleX(int X, int Top, int Bottom, int Z0, int Z1)
{
    const TPoint P[4] = {ProjectPoint(X, Top, Z0), ProjectPoint(X, Top, Z1),
                         ProjectPoint(X, Bottom, Z1), ProjectPoint(X, Bottom, Z0)};
    Polygon(P, 4);
}

void TCanvas3D::RectangleY(int Left, int Y, int Right, int Z0, int Z1)
{
    const TPoint P[4] = {ProjectPoint(Left, Y, Z0), ProjectPoint(Right, Y, Z0),
                         ProjectPoint(Right, Y, Z1), ProjectPoint(Left, Y, Z1)};
    Polygon(P, 4);
}

void TCanvas3D::TextOut3D(int X, int Y, int Z, const std::string& Text)
{
    // Only the anchor point is projected; neither zoom nor rotation is applied to the text here.
    const TPoint P = ProjectPoint(X, Y, Z);
    TextOut(P.X, P.Y, Text);
}

void TCanvas3D::SetPixel3D(int X, int Y, int Z, TColor Color)
{
    const TPoint P = ProjectPoint(X, Y, Z);
    SetPixel(P.X, P.Y, Color);
}

// The result is the shared scratch array: it holds until the next ProjectAll or PolylineZ, so use
// it before projecting anything else. A negative High gives an empty array.
const TPointArray& TCanvas3D::ProjectAll(const TPoint* Points, int High, int Z)
{
    FScratch.resize(static_cast<std::size_t>(std::max(High + 1, 0)));
    for (int t = 0; t <= High; ++t)
        FScratch[static_cast<std::size_t>(t)] = ProjectPointZ(Points[t], Z);
    return FScratch;
}

TColor TCanvas3D::Pixels3D(int X, int Y, int Z) const
{
    const TPoint P = ProjectPoint(X, Y, Z);
    return Pixels(P.X, P.Y);
}

void TCanvas3D::PolylineZ(const TPoint* Points, int High, int Z, bool Closed)
{
    if (High < 0)
        return;
    ProjectAll(Points, High, Z);
    if (Closed)
        FScratch.push_back(FScratch.front());
    // A closed outline ends on its first point, so the end point left out is already drawn.
    Polyline(FScratch.data(), static_cast<int>(FScratch.size()));
    // Leaves the pen on the last point, so that a following LineTo3D continues from there.
    MoveTo(FScratch.back().X, FScratch.back().Y);
}

// ---------------------------------------------------------------------------------------------
// TVornCanvas3D

TVornCanvas3D::TVornCanvas3D() = default;

std::unique_ptr<TVornBlend> TVornCanvas3D::BeginTransparency(const TRect& Rect, int T)
{
    // A percentage in a byte's low 7 bits, no more than 100.
    SetTransparencyValue(std::min(T & 0x7F, 100));
    // On a vector device there are no pixels to blend: the colours carry the alpha.
    if (PaintingOnDevice())
        ReferenceCanvas().SetAlpha(std::clamp(RoundPixel((100 - Transparency()) * 2.55), 0, 255));
    // Captures the pixels as they are before the shape, so this must run before the shape is
    // drawn.
    return std::make_unique<TVornBlend>(*this, Rect);
}

void TVornCanvas3D::EndTransparency(std::unique_ptr<TVornBlend> Blend)
{
    if (PaintingOnDevice())
        ReferenceCanvas().SetAlpha(255);
    if (!Blend)
        return;
    // The percentage is turned round: transparency 75 keeps 25 percent of the drawing over the
    // captured pixels. It is read here, before the reset below.
    if (!Metafiling() && Blend->Valid())
        Blend->DoBlend(100 - Transparency());
    Blend.reset();
    SetTransparencyValue(0);
}

void TVornCanvas3D::PolygonZ(const TPoint* Points, int High, int Z)
{
    if (High < 0)
        return;
    const TPointArray& P = ProjectAll(Points, High, Z);
    Polygon(P.data(), High + 1);
}

void TVornCanvas3D::EllipseZ(int Left, int Top, int Right, int Bottom, int Z)
{
    // The orthogonal projection only shifts and scales within a plane of constant depth, so the
    // box stays upright and two corners are enough. A rotated view needs the polygon below.
    if (IsOrthogonal()) {
        const TPoint A = ProjectPoint(Left, Top, Z);
        const TPoint B = ProjectPoint(Right, Bottom, Z);
        Ellipse(A.X, A.Y, B.X, B.Y);
        return;
    }
    if (!Is3D()) {
        Ellipse(Left, Top, Right + 1, Bottom + 1);
        return;
    }
    // 64 points, the last one repeating the first.
    constexpr int Count = 64;
    std::array<TPoint, Count> P;
    // In double: the box may span more than the int range.
    const double HalfW = (double(Right) - Left) / 2.0;
    const double HalfH = (double(Bottom) - Top) / 2.0;
    const double MidX = (double(Left) + Right) / 2.0;
    const double MidY = (double(Top) + Bottom) / 2.0;
    for (int k = 0; k < Count; ++k) {
        // Dividing by Count − 1 brings the last step to a full turn. For the box 0 … 100 by 0 …
        // 60, both k = 0 and k = 63 give (50, 60), the middle of the bottom edge.
        const double a = k * 2 * std::numbers::pi / (Count - 1);
        P[static_cast<std::size_t>(k)] =
            TPoint{RoundPixel(std::sin(a) * HalfW + MidX), RoundPixel(std::cos(a) * HalfH + MidY)};
    }
    // PolygonZ fills and outlines in one call. Without a fill only the closed line is drawn, and
    // with neither brush nor pen nothing is.
    if (Brush().Style() != bsClear)
        PolygonZ(P.data(), Count - 1, Z);
    else if (Pen().Style() != psClear)
        PolylineZ(P.data(), Count - 1, Z, true);
}

// Draws the front or back face in the plain colour, then those of the four sides that face the
// viewer. The visible faces of a box do not cover each other, so no sorting by depth is needed.
// With a clear brush the front and all four sides are drawn, which shows every edge.
void TVornCanvas3D::Box3D(int Left, int Right, int Top, int Bottom, int Z0, int Z1, bool DarkSides)
{
    const bool Clear = Brush().Style() == bsClear;
    const bool Solid = Brush().Style() == bsSolid;
    // A solid brush is shaded through its own colour, any other style through the background
    // colour behind its pattern.
    const TColor SavedColor = Solid ? Brush().Color() : BackColor();
    const TColor Base = SavedColor;

    auto Shade = [&](int Amount) {
        if (!DarkSides)
            return;
        // Each shade starts from Base, so they do not add up: from grey 200, amounts of 128 and 64
        // give sides of 72 and a top of 136, not 8.
        const TColor C = Darker(Base, Amount);
        if (Solid)
            Brush().SetColor(C);
        else
            SetBackColor(C);
    };
    // The eight corners, projected once: bit 0 right, bit 1 bottom, bit 2 the far depth Z1.
    TPoint Corner[8];
    for (int k = 0; k < 8; ++k)
        Corner[k] = ProjectPoint(k & 1 ? Right : Left, k & 2 ? Bottom : Top, k & 4 ? Z1 : Z0);
    // The names follow the bit order of Corner: RB0 is 1 + 2 = 3 and LT1 is 4. Changing one means
    // changing the other.
    enum { LT0, RT0, LB0, RB0, LT1, RT1, LB1, RB1 };
    // A face: its corners, the corners A, Pivot, B whose turn shows that it faces the viewer
    // (a positive turn, or a negative one for Sign −1), and how much darker it is drawn.
    struct TTurn {
        int A, Pivot, B, Sign;
    };
    struct TFace {
        int Corners[4];
        TTurn Facing;
        int Darken;
    };
    TPoint P[4];
    auto Project = [&](const int(&C)[4]) {
        for (int t = 0; t < 4; ++t)
            P[t] = Corner[C[t]];
    };
    auto FacesViewer = [&](const TTurn& T) {
        // The indices count within P, so Project must have loaded the face first. For an unrotated
        // front face 10 pixels square the turn is (−10)·(−10) = 100, which faces the viewer. A
        // face seen edge-on gives 0 and counts as hidden.
        const std::int64_t Turn = Cross(Minus(P[T.A], P[T.Pivot]), Minus(P[T.B], P[T.Pivot]));
        return T.Sign > 0 ? Turn > 0 : Turn < 0;
    };

    // Front face, or the back one when the front turns away.
    Project({LT0, RT0, RB0, LB0});
    if (!(Clear || FacesViewer({3, 2, 1, 1})))
        Project({LT1, RT1, RB1, LB1});
    Polygon(P, 4);

    // The right and left sides, the top and the bottom, each drawn only while it faces the
    // viewer.
    const TFace Faces[] = {
        {{RT0, RT1, RB1, RB0}, {3, 2, 1, 1}, VornDarkSideAmount},
        {{LT0, LT1, LB1, LB0}, {3, 0, 1, 1}, VornDarkSideAmount},
        {{LT0, RT0, RT1, LT1}, {0, 1, 2, 1}, VornDarkTopAmount},
        {{LB0, LB1, RB1, RB0}, {3, 2, 1, -1}, VornDarkTopAmount},
    };
    // Take a 10 by 10 box whose depth shifts it by (5, −5): the right side and the top turn by 50
    // and are drawn, the left side gives −50, and the bottom gives 50 against Sign −1, so both are
    // skipped.
    for (const TFace& F : Faces) {
        Project(F.Corners);
        if (Clear || FacesViewer(F.Facing)) {
            Shade(F.Darken);
            Polygon(P, 4);
        }
    }

    // Leave the caller's colour on the canvas, not the last shade.
    if (DarkSides) {
        if (Solid)
            Brush().SetColor(SavedColor);
        else
            SetBackColor(SavedColor);
    }
}

// ---------------------------------------------------------------------------------------------
// TGDIPlusCanvas

TGDIPlusCanvas::TGDIPlusCanvas()
{
    // Hands the defaults to the platform canvas, so its state agrees with the fields from the
    // start.
    ReferenceCanvas().SetAntialias(FAntialias);
    ReferenceCanvas().SetAntialiasText(FAntiAliasText != gpfNone);
}

void TGDIPlusCanvas::SetAntialias(bool Value)
{
    FAntialias = Value;
    ReferenceCanvas().SetAntialias(Value);
}

void TGDIPlusCanvas::SetAntiAliasText(TGDIPlusFontQuality Value)
{
    FAntiAliasText = Value;
    // Only gpfNone turns text smoothing off; the other qualities all reach the platform canvas as
    // plain "on".
    ReferenceCanvas().SetAntialiasText(Value != gpfNone);
}

std::unique_ptr<TVornBlend> TGDIPlusCanvas::BeginTransparency(const TRect& Rect, int T)
{
    const int Percent = std::min(T & 0x7F, 100);
    SetTransparencyValue(Percent);
    // The shape is drawn translucent directly: transparency 75 gives 25 × 2.55 = 63.75, rounded to
    // alpha 64.
    ReferenceCanvas().SetAlpha(std::clamp(RoundPixel((100 - Percent) * 2.55), 0, 255));
    return std::make_unique<TVornBlend>(*this, Rect);
}

void TGDIPlusCanvas::EndTransparency(std::unique_ptr<TVornBlend> Blend)
{
    // The colours carried the alpha; the capture is only freed.
    Blend.reset();
    // Goes back to full opacity, not to an earlier alpha, so brackets do not nest: ending an inner
    // one would leave the rest of the outer shape opaque.
    ReferenceCanvas().SetAlpha(255);
    SetTransparencyValue(0);
}

// ---------------------------------------------------------------------------------------------
// TVornNeutralCanvas

std::unique_ptr<TVornBlend> TVornNeutralCanvas::BeginTransparency(const TRect&, int T)
{
    // Clamps without masking, unlike the other canvases: 200 becomes 100 here, but 72 there.
    const int Percent = std::clamp(T, 0, 100);
    SetTransparencyValue(Percent);
    FAlphaFactor = (100 - Percent) / 100.0;
    ReferenceCanvas().SetAlpha(RoundPixel(FAlphaFactor * 255));
    // There is no capture to hand back. EndTransparency ignores its argument but must still be
    // called, as it alone restores the alpha.
    return nullptr;
}

void TVornNeutralCanvas::EndTransparency(std::unique_ptr<TVornBlend>)
{
    FAlphaFactor = 1;
    ReferenceCanvas().SetAlpha(255);
    SetTransparencyValue(0);
}

} // namespace vorn
