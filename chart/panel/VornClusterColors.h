// Colours that tell clusters apart: a palette's own colours first, then colours generated to
// lie as far as possible, by the CIEDE2000 colour difference, from every earlier one and from
// the chart's background.
#pragma once

#include <span>
#include <vector>

#include "platform/graphics/Graphics.h"

namespace vorn {

// The colour of the points that no cluster took: a light neutral grey, apart from the
// palettes' greys. No generated cluster colour comes near it.
constexpr TColor UnplacedPointColor = 0xB4B4B4;

// A palette colour closer than this to the background is passed over.
constexpr double BackgroundColorDistance = 10;

// CIE L*a*b* under the D65 white.
struct TLabColor {
    double L = 0, A = 0, B = 0;
};

// An sRGB colour (low byte red, as TColor) in L*a*b*.
TLabColor ColorToLab(TColor Color);

// The CIEDE2000 difference of two L*a*b* colours (1 is about a just noticeable step).
double ColorDifference(const TLabColor& X, const TLabColor& Y);
double ColorDifference(TColor X, TColor Y);

// The colours of clusters 0, 1, 2 … on one background. Each is fixed once given: asking for
// a later one never changes an earlier one.
class TClusterColors {
public:
    // Palette may be empty (only generated colours then); Background is an RGB colour.
    TClusterColors(std::span<const TColor> Palette, TColor Background);

    // The palette's colours, then the generated ones; after 64 generated colours they
    // repeat from the first.
    TColor Color(int Index);

private:
    void Add(TColor Color);
    void Generate();

    std::vector<TColor> FPalette; // the palette without the colours near the background
    std::vector<TColor> FGenerated;
    // Candidate colours for generation and each one's distance to the nearest colour taken.
    std::vector<TColor> FCandidates;
    std::vector<TLabColor> FCandidateLab;
    std::vector<double> FNearest;
};

// Cluster Index's colour from the default palette on white, as a chart without a palette of
// its own gives it.
TColor DefaultClusterColor(int Index);

} // namespace vorn
