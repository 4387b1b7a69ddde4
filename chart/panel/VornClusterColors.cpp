/*
 * Measures how different two colours look and uses that measure to pick colours for clusters. RGB
 * values pass through linear light and XYZ into L*a*b*, where the CIEDE2000 formula compares them.
 * TClusterColors keeps a fixed grid of candidates, each with its distance to the nearest colour
 * taken so far; generating a colour takes the candidate with the largest distance and then updates
 * the distances. Generation happens on demand and in order, so Color changes the object's state,
 * and the shared default instance is guarded by a mutex.
 */
#include "chart/panel/VornClusterColors.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <numbers>

#include "chart/panel/VornProcs.h"

namespace vorn {

namespace {

constexpr double Degrees = 180 / std::numbers::pi;
constexpr double Radians = std::numbers::pi / 180;

double Linear(int Channel)
{
    // The sRGB curve is a straight line near black and a power above it: channel 10 (0.039) takes
    // the line, 11 (0.043) the power.
    const double c = Channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double LabF(double T)
{
    constexpr double e = 6.0 / 29;
    // The line replaces the cube root near zero, where the root is too steep; both give 6/29 at
    // the switch point. LabF(0) is 4/29, which makes L exactly 116 · 4/29 − 16 = 0 for black.
    return T > e * e * e ? std::cbrt(T) : T / (3 * e * e) + 4.0 / 29;
}

// Hue angle in degrees, 0 … 360; 0 for a grey.
double Hue(double B, double A)
{
    if (A == 0 && B == 0)
        return 0;
    const double h = std::atan2(B, A) * Degrees;
    return h < 0 ? h + 360 : h;
}

double Pow7(double X)
{
    const double x2 = X * X;
    return x2 * x2 * x2 * X;
}

// Candidates for generated colours: a grid of 16 steps per channel.
constexpr int GridSteps = 16;
// Past this many generated colours the colours repeat: the farthest candidates are then
// hardly apart, and each new one costs a pass over the grid.
constexpr std::size_t MaxGenerated = 64;

} // namespace

TLabColor ColorToLab(TColor Color)
{
    const TColor c = ColorToRGB(Color);
    const double r = Linear(c & 0xFF), g = Linear((c >> 8) & 0xFF), b = Linear((c >> 16) & 0xFF);
    const double x = 0.4124564 * r + 0.3575761 * g + 0.1804375 * b;
    const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
    const double z = 0.0193339 * r + 0.1191920 * g + 0.9503041 * b;
    // Dividing by the D65 white point brings white to about 1, 1, 1, hence L = 100 with A and B
    // near 0.
    const double fx = LabF(x / 0.95047), fy = LabF(y), fz = LabF(z / 1.08883);
    return TLabColor{116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

double ColorDifference(const TLabColor& X, const TLabColor& Y)
{
    const double c1 = std::hypot(X.A, X.B), c2 = std::hypot(Y.A, Y.B);
    const double cMean7 = Pow7((c1 + c2) / 2);
    // Stretches A by up to 1.5 near grey; the factor falls towards 1 as chroma grows.
    const double g = 0.5 * (1 - std::sqrt(cMean7 / (cMean7 + Pow7(25))));
    const double a1 = (1 + g) * X.A, a2 = (1 + g) * Y.A;
    const double c1p = std::hypot(a1, X.B), c2p = std::hypot(a2, Y.B);
    const double h1 = Hue(X.B, a1), h2 = Hue(Y.B, a2);

    const double dL = Y.L - X.L, dC = c2p - c1p;
    double dh = 0;
    // Hues are compared the short way round the circle: 350 and 20 differ by −330, which becomes
    // 30. With a grey on either side the hue has no meaning and dh stays 0.
    if (c1p * c2p != 0) {
        dh = h2 - h1;
        if (dh > 180)
            dh -= 360;
        else if (dh < -180)
            dh += 360;
    }
    const double dH = 2 * std::sqrt(c1p * c2p) * std::sin(dh / 2 * Radians);

    const double lMean = (X.L + Y.L) / 2, cMean = (c1p + c2p) / 2;
    // A grey's hue is 0, so the plain sum is the other colour's hue. Otherwise the mean lies on
    // the shorter arc: 350 and 20 give (370 − 360) / 2 = 5, not 185.
    double hMean = h1 + h2;
    if (c1p * c2p != 0) {
        if (std::abs(h1 - h2) <= 180)
            hMean = (h1 + h2) / 2;
        else if (h1 + h2 < 360)
            hMean = (h1 + h2 + 360) / 2;
        else
            hMean = (h1 + h2 - 360) / 2;
    }
    const double t =
        1 - 0.17 * std::cos((hMean - 30) * Radians) + 0.24 * std::cos(2 * hMean * Radians) +
        0.32 * std::cos((3 * hMean + 6) * Radians) - 0.20 * std::cos((4 * hMean - 63) * Radians);
    const double dTheta = 30 * std::exp(-std::pow((hMean - 275) / 25, 2));
    const double cMeanP7 = Pow7(cMean);
    const double rC = 2 * std::sqrt(cMeanP7 / (cMeanP7 + Pow7(25)));
    const double l50 = (lMean - 50) * (lMean - 50);
    const double sL = 1 + 0.015 * l50 / std::sqrt(20 + l50);
    const double sC = 1 + 0.045 * cMean;
    const double sH = 1 + 0.015 * cMean * t;
    const double rT = -std::sin(2 * dTheta * Radians) * rC;
    const double l = dL / sL, c = dC / sC, h = dH / sH;
    // The rT term can be negative, so rounding could push the sum just below zero; the clamp keeps
    // the root from giving NaN.
    return std::sqrt(std::max(0.0, l * l + c * c + h * h + rT * c * h));
}

double ColorDifference(TColor X, TColor Y)
{
    return ColorDifference(ColorToLab(X), ColorToLab(Y));
}

TClusterColors::TClusterColors(std::span<const TColor> Palette, TColor Background)
{
    const TLabColor back = ColorToLab(Background);
    for (const TColor c : Palette)
        if (ColorDifference(ColorToLab(c), back) >= BackgroundColorDistance)
            FPalette.push_back(c);
    // The grid's colours start at their distance from the background and the unplaced grey;
    // every colour taken then only brings the nearest distances closer.
    const int step = 255 / (GridSteps - 1);
    const TLabColor grey = ColorToLab(UnplacedPointColor);
    for (int b = 0; b < GridSteps; ++b)
        for (int g = 0; g < GridSteps; ++g)
            for (int r = 0; r < GridSteps; ++r) {
                const TColor c = static_cast<TColor>(r * step | (g * step) << 8 | (b * step) << 16);
                const TLabColor lab = ColorToLab(c);
                FCandidates.push_back(c);
                FCandidateLab.push_back(lab);
                FNearest.push_back(
                    std::min(ColorDifference(lab, back), ColorDifference(lab, grey)));
            }
    for (const TColor c : FPalette)
        Add(c);
}

void TClusterColors::Add(TColor Color)
{
    // A candidate that is itself taken drops to distance 0, so it is not picked again while
    // another still has a positive distance.
    const TLabColor lab = ColorToLab(Color);
    for (std::size_t i = 0; i < FCandidates.size(); ++i)
        FNearest[i] = std::min(FNearest[i], ColorDifference(FCandidateLab[i], lab));
}

void TClusterColors::Generate()
{
    // The farthest candidate from everything taken so far; the first of equals.
    const auto best = std::max_element(FNearest.begin(), FNearest.end());
    const TColor c = FCandidates[static_cast<std::size_t>(best - FNearest.begin())];
    FGenerated.push_back(c);
    Add(c);
}

TColor TClusterColors::Color(int Index)
{
    if (Index < 0)
        Index = 0;
    const auto i = static_cast<std::size_t>(Index);
    if (i < FPalette.size())
        return FPalette[i];
    // With 10 palette colours kept, indices 10 to 73 are generated and 74 wraps to 0. The
    // remainder is below the limit, so the call recurses only once.
    if (i - FPalette.size() >= MaxGenerated)
        return Color(static_cast<int>(i % (FPalette.size() + MaxGenerated)));
    // Fills every gap up to the index, so a colour does not depend on the order in which indices
    // are asked for.
    while (FGenerated.size() <= i - FPalette.size())
        Generate();
    return FGenerated[i - FPalette.size()];
}

TColor DefaultClusterColor(int Index)
{
    static std::mutex guard;
    static TClusterColors colors(DefaultPalette, clWhite);
    // Color may append to the generated list and rewrite the distances, so even a lookup needs the
    // lock.
    const std::lock_guard<std::mutex> lock(guard);
    return colors.Color(Index);
}

} // namespace vorn
