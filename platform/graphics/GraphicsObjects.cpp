// Brush, pen and font: settings with a change handler and their published declarations.
#include "platform/graphics/Graphics.h"

#include <utility>

namespace vorn {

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

namespace {

// Stores Value and tells whether it differed, so setters fire OnChange only on a real change.
template <class V> bool Store(V& Field, const V& Value)
{
    if (Field == Value)
        return false;
    Field = Value;
    return true;
}

} // namespace

const TClassInfo& TGraphicsObject::StaticClassInfo()
{
    static const TClassInfo Info("TGraphicsObject", &TPersistent::StaticClassInfo(), {});
    return Info;
}

// Brush

void TBrush::SetColor(TColor Value)
{
    if (Store(FColor, Value))
        Changed();
}

void TBrush::SetStyle(TBrushStyle Value)
{
    if (Store(FStyle, Value))
        Changed();
}

void TBrush::SetBitmap(TBitmap* Value)
{
    bool Differs = Store(FBitmap, Value);
    if (Value)
        Differs = Store(FStyle, bsSolid) || Differs;
    if (Differs)
        Changed();
}

void TBrush::Assign(const TPersistent& Source)
{
    const auto* B = dynamic_cast<const TBrush*>(&Source);
    if (!B) {
        TPersistent::Assign(Source);
        return;
    }
    bool Differs = Store(FColor, B->FColor);
    Differs = Store(FStyle, B->FStyle) || Differs;
    Differs = Store(FBitmap, B->FBitmap) || Differs;
    if (Differs)
        Changed();
}

const TClassInfo& TBrush::StaticClassInfo()
{
    static const TClassInfo Info(
        "TBrush", &TGraphicsObject::StaticClassInfo(),
        std::move(TPropertyList<TBrush>()
                      .Color("Color", &TBrush::Color, &TBrush::SetColor, clWhite)
                      .Enumeration("Style", BrushStyleInfo, &TBrush::Style, &TBrush::SetStyle,
                                   std::optional<TBrushStyle>(bsSolid))));
    return Info;
}

// Pen

void TPen::SetColor(TColor Value)
{
    if (Store(FColor, Value))
        Changed();
}

void TPen::SetWidth(int Value)
{
    // A negative width is ignored, as the platform does; 0 draws one pixel wide.
    if (Value >= 0 && Store(FWidth, Value))
        Changed();
}

void TPen::SetStyle(TPenStyle Value)
{
    if (Store(FStyle, Value))
        Changed();
}

void TPen::SetMode(TPenMode Value)
{
    if (Store(FMode, Value))
        Changed();
}

void TPen::Assign(const TPersistent& Source)
{
    const auto* P = dynamic_cast<const TPen*>(&Source);
    if (!P) {
        TPersistent::Assign(Source);
        return;
    }
    bool Differs = Store(FColor, P->FColor);
    Differs = Store(FWidth, P->FWidth) || Differs;
    Differs = Store(FStyle, P->FStyle) || Differs;
    Differs = Store(FMode, P->FMode) || Differs;
    if (Differs)
        Changed();
}

const TClassInfo& TPen::StaticClassInfo()
{
    static const TClassInfo Info(
        "TPen", &TGraphicsObject::StaticClassInfo(),
        std::move(TPropertyList<TPen>()
                      .Color("Color", &TPen::Color, &TPen::SetColor, clBlack)
                      .Integer("Width", &TPen::Width, &TPen::SetWidth, 1)
                      .Enumeration("Style", PenStyleInfo, &TPen::Style, &TPen::SetStyle,
                                   std::optional<TPenStyle>(psSolid))
                      .Enumeration("Mode", PenModeInfo, &TPen::Mode, &TPen::SetMode,
                                   std::optional<TPenMode>(pmCopy))));
    return Info;
}

// Font

void TFont::SetName(const std::string& Value)
{
    if (Store(FName, Value))
        Changed();
}

void TFont::SetSize(int Value)
{
    if (Store(FSize, Value))
        Changed();
}

void TFont::SetStyle(TFontStyles Value)
{
    if (Store(FStyle, Value))
        Changed();
}

void TFont::SetColor(TColor Value)
{
    if (Store(FColor, Value))
        Changed();
}

void TFont::Assign(const TPersistent& Source)
{
    const auto* F = dynamic_cast<const TFont*>(&Source);
    if (!F) {
        TPersistent::Assign(Source);
        return;
    }
    bool Differs = Store(FName, F->FName);
    Differs = Store(FSize, F->FSize) || Differs;
    Differs = Store(FStyle, F->FStyle) || Differs;
    Differs = Store(FColor, F->FColor) || Differs;
    if (Differs)
        Changed();
}

QFont TFont::ToQFont() const
{
    QFont F;
    if (!FName.empty())
        F.setFamily(QString::fromStdString(FName));
    // Points at 96 pixels per inch, rounded half away from zero like the platform's MulDiv.
    const int Points = FSize < 0 ? -FSize : FSize;
    const int Pixels = (Points * 96 + 36) / 72;
    F.setPixelSize(Pixels > 0 ? Pixels : 1);
    F.setBold((FStyle & fsBold) != 0);
    F.setItalic((FStyle & fsItalic) != 0);
    F.setUnderline((FStyle & fsUnderline) != 0);
    F.setStrikeOut((FStyle & fsStrikeOut) != 0);
    return F;
}

const TClassInfo& TFont::StaticClassInfo()
{
    static const TClassInfo Info(
        "TFont", &TGraphicsObject::StaticClassInfo(),
        std::move(TPropertyList<TFont>()
                      .String("Name", &TFont::Name, &TFont::SetName, "DejaVu Sans")
                      .Integer("Size", &TFont::Size, &TFont::SetSize, 8)
                      .Integer("Style", &TFont::StyleBits, &TFont::SetStyleBits, 0)
                      .Color("Color", &TFont::Color, &TFont::SetColor, clWindowText)));
    return Info;
}

} // namespace vorn
