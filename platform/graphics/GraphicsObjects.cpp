// Brush, pen and font: settings with a change handler and their published declarations.
#include "platform/graphics/Graphics.h"

#include <utility>

namespace vorn {

// Holds the settings behind filling, stroking and text, and describes them by name for generic
// property access. A setter hands the new value to StoreChanged and calls Changed only when that
// reports a difference, so writing the same value twice notifies once. The Assign methods gather
// the results of several fields first and so notify at most once per copy. The StaticClassInfo
// functions link each class to its parent's description and list the published properties with
// their accessors and defaults.
const TEnumInfo BrushStyleInfo{"TBrushStyle",
                               {"bsSolid", "bsClear", "bsHorizontal", "bsVertical", "bsFDiagonal",
                                "bsBDiagonal", "bsCross", "bsDiagCross"}};
const TEnumInfo PenStyleInfo{
    "TPenStyle",
    {"psSolid", "psDash", "psDot", "psDashDot", "psDashDotDot", "psClear", "psInsideFrame"}};
const TEnumInfo PenModeInfo{"TPenMode",
                            {"pmBlack", "pmWhite", "pmNop", "pmNot", "pmCopy", "pmNotCopy",
                             "pmMergePenNot", "pmMaskPenNot", "pmMergeNotPen", "pmMaskNotPen",
                             "pmMerge", "pmNotMerge", "pmMask", "pmNotMask", "pmXor", "pmNotXor"}};

const TClassInfo& TGraphicsObject::StaticClassInfo()
{
    static const TClassInfo Info("TGraphicsObject", &TPersistent::StaticClassInfo(), {});
    return Info;
}

// Brush

void TBrush::SetColor(TColor Value)
{
    if (StoreChanged(FColor, Value))
        Changed();
}

void TBrush::SetStyle(TBrushStyle Value)
{
    if (StoreChanged(FStyle, Value))
        Changed();
}

// A non-null bitmap also forces the style to bsSolid, while passing null leaves the style as it
// stands. Both fields are settled before the single notification, so a handler sees them together.
void TBrush::SetBitmap(TBitmap* Value)
{
    bool Differs = StoreChanged(FBitmap, Value);
    // StoreChanged stays left of || because it does the storing: with Differs first, a changed
    // bitmap would short-circuit the test and the style would keep its old value.
    if (Value)
        Differs = StoreChanged(FStyle, bsSolid) || Differs;
    if (Differs)
        Changed();
}

void TBrush::Assign(const TPersistent& Source)
{
    // The pointer form of dynamic_cast gives null for a source that is not a brush, and the base
    // class then decides what happens.
    const auto* B = dynamic_cast<const TBrush*>(&Source);
    if (!B) {
        TPersistent::Assign(Source);
        return;
    }
    bool Differs = StoreChanged(FColor, B->FColor);
    Differs = StoreChanged(FStyle, B->FStyle) || Differs;
    Differs = StoreChanged(FBitmap, B->FBitmap) || Differs;
    if (Differs)
        Changed();
}

// Built on the first call and shared afterwards. The bitmap is not among the published properties,
// so of the code here only SetBitmap and Assign carry it.
const TClassInfo& TBrush::StaticClassInfo()
{
    static const TClassInfo Info(
        "TBrush", &TGraphicsObject::StaticClassInfo(),
        std::move(TPropertyList<TBrush>()
                      .Color("Color", &TBrush::Color, &TBrush::SetColor, DefaultColor)
                      .Enumeration("Style", BrushStyleInfo, &TBrush::Style, &TBrush::SetStyle,
                                   std::optional<TBrushStyle>(DefaultStyle))));
    return Info;
}

// Pen

void TPen::SetColor(TColor Value)
{
    if (StoreChanged(FColor, Value))
        Changed();
}

// The range test must come first: for -1 the && stops there, so the width is neither stored nor
// reported as changed.
void TPen::SetWidth(int Value)
{
    // A negative width is ignored, as the platform does; 0 draws one pixel wide.
    if (Value >= 0 && StoreChanged(FWidth, Value))
        Changed();
}

void TPen::SetStyle(TPenStyle Value)
{
    if (StoreChanged(FStyle, Value))
        Changed();
}

void TPen::SetMode(TPenMode Value)
{
    if (StoreChanged(FMode, Value))
        Changed();
}

void TPen::Assign(const TPersistent& Source)
{
    const auto* P = dynamic_cast<const TPen*>(&Source);
    if (!P) {
        TPersistent::Assign(Source);
        return;
    }
    // As in the brush, each store precedes || so that a difference in colour cannot keep width,
    // style or mode from being copied.
    bool Differs = StoreChanged(FColor, P->FColor);
    Differs = StoreChanged(FWidth, P->FWidth) || Differs;
    Differs = StoreChanged(FStyle, P->FStyle) || Differs;
    Differs = StoreChanged(FMode, P->FMode) || Differs;
    if (Differs)
        Changed();
}

const TClassInfo& TPen::StaticClassInfo()
{
    static const TClassInfo Info(
        "TPen", &TGraphicsObject::StaticClassInfo(),
        std::move(TPropertyList<TPen>()
                      .Color("Color", &TPen::Color, &TPen::SetColor, DefaultColor)
                      .Integer("Width", &TPen::Width, &TPen::SetWidth, DefaultWidth)
                      .Enumeration("Style", PenStyleInfo, &TPen::Style, &TPen::SetStyle,
                                   std::optional<TPenStyle>(DefaultStyle))
                      .Enumeration("Mode", PenModeInfo, &TPen::Mode, &TPen::SetMode,
                                   std::optional<TPenMode>(DefaultMode))));
    return Info;
}

// Font

void TFont::SetName(const std::string& Value)
{
    if (StoreChanged(FName, Value))
        Changed();
}

// Takes negative values too; ToQFont uses only the magnitude, so -10 and 10 come out equally
// large.
void TFont::SetSize(int Value)
{
    if (StoreChanged(FSize, Value))
        Changed();
}

void TFont::SetStyle(TFontStyles Value)
{
    if (StoreChanged(FStyle, Value))
        Changed();
}

void TFont::SetColor(TColor Value)
{
    if (StoreChanged(FColor, Value))
        Changed();
}

void TFont::Assign(const TPersistent& Source)
{
    const auto* F = dynamic_cast<const TFont*>(&Source);
    if (!F) {
        TPersistent::Assign(Source);
        return;
    }
    bool Differs = StoreChanged(FName, F->FName);
    Differs = StoreChanged(FSize, F->FSize) || Differs;
    Differs = StoreChanged(FStyle, F->FStyle) || Differs;
    Differs = StoreChanged(FColor, F->FColor) || Differs;
    if (Differs)
        Changed();
}

// Builds a new QFont on each call. The colour is not part of the result, so drawing code has to
// apply it separately. An empty name leaves Qt's default family in place.
QFont TFont::ToQFont() const
{
    QFont F;
    if (!FName.empty())
        F.setFamily(QString::fromStdString(FName));
    // Points at 96 pixels per inch, rounded half away from zero like the platform's MulDiv.
    const int Points = FSize < 0 ? -FSize : FSize;
    // Adding 36, half the divisor, makes the integer division round to nearest: size 8 gives (768
    // + 36) / 72 = 11, where plain truncation would give 10.
    const int Pixels = (Points * 96 + 36) / 72;
    // Size 0 computes to 0 pixels, but Qt needs a pixel size above zero, hence the minimum of 1.
    F.setPixelSize(Pixels > 0 ? Pixels : 1);
    F.setBold((FStyle & fsBold) != 0);
    F.setItalic((FStyle & fsItalic) != 0);
    F.setUnderline((FStyle & fsUnderline) != 0);
    F.setStrikeOut((FStyle & fsStrikeOut) != 0);
    return F;
}

// Style is published as an integer because its flags can be combined, unlike the brush and pen
// styles, which hold one choice at a time.
const TClassInfo& TFont::StaticClassInfo()
{
    static const TClassInfo Info(
        "TFont", &TGraphicsObject::StaticClassInfo(),
        std::move(TPropertyList<TFont>()
                      .String("Name", &TFont::Name, &TFont::SetName, DefaultName)
                      .Integer("Size", &TFont::Size, &TFont::SetSize, DefaultSize)
                      .Integer("Style", &TFont::StyleBits, &TFont::SetStyleBits,
                               static_cast<int>(DefaultStyle))
                      .Color("Color", &TFont::Color, &TFont::SetColor, DefaultColor)));
    return Info;
}

} // namespace vorn
