// Colours, and the brush, pen and font settings: change handlers, Assign and streaming.
#include <gtest/gtest.h>

#include "platform/core/SysUtils.h"
#include "platform/graphics/Graphics.h"

using namespace vorn;

// Each pair is a colour and what ColorToRGB makes of it. Only colours that carry the system marker
// are looked up; plain RGB values, clNone and clDefault come back as they went in. A system index
// outside the table, such as 200, gives black instead of failing.
TEST(Colors, SystemColoursTranslateToTheClassicDesktopValues)
{
    const std::pair<TColor, TColor> Cases[] = {
        {clBtnFace, 0xF0F0F0},
        {clHighlight, RGB(0, 120, 215)},
        {clHighlightText, clWhite},
        {clInactiveCaption, RGB(191, 205, 219)},
        {clWindow, clWhite},
        {clWindowText, clBlack},
        {clGrayText, RGB(109, 109, 109)},
        {clInfoBk, RGB(255, 255, 225)},
        {clSystemColor | 200, clBlack}, // no such system colour
        {clRed, clRed},
        {RGB(1, 2, 3), RGB(1, 2, 3)},
        {clNone, clNone}, // special values are the caller's to interpret
        {clDefault, clDefault},
    };
    for (const auto& [In, Out] : Cases)
        EXPECT_EQ(ColorToRGB(In), Out) << std::hex << In;
}

// clNone and clDefault pass through ColorToRGB unchanged, so only their low three bytes reach Qt:
// white for clNone and black for clDefault. Code that gives these values a meaning of its own has
// to test for them before converting.
TEST(Colors, DrawnColourIsTheLowThreeBytesAfterTranslation)
{
    EXPECT_EQ(ToQColor(clNone), QColor(255, 255, 255));
    EXPECT_EQ(ToQColor(clDefault), QColor(0, 0, 0));
    EXPECT_EQ(ToQColor(clBtnFace), QColor(240, 240, 240));
    EXPECT_EQ(ToQColor(clRed), QColor(255, 0, 0));
    EXPECT_EQ(ToQColor(clBlue, 64), QColor(0, 0, 255, 64));
    // An alpha above the range is held at 255, so 999 means opaque and does not wrap round.
    EXPECT_EQ(ToQColor(clBlue, 999).alpha(), 255);
    // The way back drops alpha: the 40 leaves no trace in the result.
    EXPECT_EQ(FromQColor(QColor(10, 20, 30, 40)), RGB(10, 20, 30));
}

// The steps run in order on the same three objects, so each expected count depends on the state
// the earlier steps left. Setting bold and italic fires the first time and is silent the second.
// The steps that expect 0 on a fresh object also pin its defaults, for example a pen width of 1
// and a font size of 8.
TEST(GraphicsObjects, OnChangeFiresOnlyOnRealChanges)
{
    TBrush Brush;
    TPen Pen;
    TFont Font;
    int Count = 0;
    const auto Count1 = [&Count](TGraphicsObject*) { ++Count; };
    // All three objects share one counter, so a step should touch only one of them or its count
    // becomes ambiguous.
    Brush.OnChange = Pen.OnChange = Font.OnChange = Count1;

    const std::pair<std::function<void()>, int> Steps[] = {
        {[&] { Brush.SetColor(clWhite); }, 0},
        {[&] { Brush.SetColor(clRed); }, 1},
        {[&] { Brush.SetStyle(bsSolid); }, 0},
        {[&] { Brush.SetStyle(bsCross); }, 1},
        {[&] { Pen.SetColor(clBlack); }, 0},
        {[&] { Pen.SetWidth(1); }, 0},
        {[&] { Pen.SetWidth(-2); }, 0}, // ignored
        {[&] { Pen.SetWidth(4); }, 1},
        {[&] { Pen.SetStyle(psDot); }, 1},
        {[&] { Pen.SetMode(pmCopy); }, 0},
        {[&] { Pen.SetMode(pmXor); }, 1},
        {[&] { Font.SetName("DejaVu Sans"); }, 0},
        {[&] { Font.SetName("DejaVu Serif"); }, 1},
        {[&] { Font.SetSize(8); }, 0},
        {[&] { Font.SetSize(12); }, 1},
        {[&] { Font.SetStyle(fsBold | fsItalic); }, 1},
        {[&] { Font.SetStyle(fsBold | fsItalic); }, 0},
        {[&] { Font.SetColor(clWindowText); }, 0},
        {[&] { Font.SetColor(clBlue); }, 1},
    };
    int Step = 0;
    for (const auto& [Do, Fires] : Steps) {
        // Counting starts afresh for each step, so one wrong step does not make the later ones
        // fail as well.
        Count = 0;
        Do();
        EXPECT_EQ(Count, Fires) << "step " << Step;
        ++Step;
    }
    // The accepted width is what the getter reports at the end.
    EXPECT_EQ(Pen.Width(), 4);
}

// Three properties differ between source and target, yet the handler must run once for the whole
// copy, not once per property. Assigning the same values again changes nothing and therefore stays
// silent.
TEST(GraphicsObjects, AssignCopiesAndFiresOnce)
{
    TPen Source;
    Source.SetColor(clRed);
    Source.SetWidth(3);
    Source.SetMode(pmNotXor);
    TPen Target;
    int Count = 0;
    Target.OnChange = [&Count](TGraphicsObject*) { ++Count; };
    Target.Assign(Source);
    EXPECT_EQ(Count, 1);
    EXPECT_EQ(Target.Color(), clRed);
    EXPECT_EQ(Target.Width(), 3);
    EXPECT_EQ(Target.Mode(), pmNotXor);
    Target.Assign(Source);
    EXPECT_EQ(Count, 1);

    TBrush Brush;
    // A brush cannot take its settings from a pen. The refusal is an exception, and the brush
    // keeps its default white instead of picking up the pen's red.
    EXPECT_THROW(Brush.Assign(Source), Exception);
    EXPECT_EQ(Brush.Color(), clWhite);
}

// Streaming writes only what differs from the defaults, so an untouched object gives an empty
// text. Reading into a new object therefore restores the original only as long as the defaults
// stay the same; changing a default changes what existing texts mean.
TEST(GraphicsObjects, DefaultsAreNotStoredAndChangesRoundTrip)
{
    EXPECT_EQ(WriteProperties(TBrush()), "");
    EXPECT_EQ(WriteProperties(TPen()), "");
    EXPECT_EQ(WriteProperties(TFont()), "");

    TBrush Brush;
    Brush.SetColor(clBtnFace);
    Brush.SetStyle(bsDiagCross);
    TPen Pen;
    Pen.SetColor(RGB(1, 2, 3));
    // Zero differs from the default width of 1, so it has to be written; leaving it out would read
    // back as 1.
    Pen.SetWidth(0);
    Pen.SetStyle(psDashDotDot);
    Pen.SetMode(pmMaskNotPen);
    TFont Font;
    Font.SetName("DejaVu Serif");
    Font.SetSize(11);
    Font.SetStyle(fsBold | fsUnderline);
    Font.SetColor(clNone);

    const std::string BrushText = WriteProperties(Brush);
    const std::string PenText = WriteProperties(Pen);
    // Enum values are stored under their names, so renaming one would break texts already written.
    EXPECT_NE(BrushText.find("bsDiagCross"), std::string::npos) << BrushText;
    EXPECT_NE(PenText.find("psDashDotDot"), std::string::npos) << PenText;
    EXPECT_NE(PenText.find("pmMaskNotPen"), std::string::npos) << PenText;

    TBrush Brush2;
    ReadProperties(Brush2, BrushText);
    // The system colour comes back as clBtnFace itself and not as the RGB value it translates to.
    EXPECT_EQ(Brush2.Color(), clBtnFace);
    EXPECT_EQ(Brush2.Style(), bsDiagCross);
    TPen Pen2;
    ReadProperties(Pen2, PenText);
    EXPECT_EQ(Pen2.Color(), RGB(1, 2, 3));
    EXPECT_EQ(Pen2.Width(), 0);
    EXPECT_EQ(Pen2.Style(), psDashDotDot);
    EXPECT_EQ(Pen2.Mode(), pmMaskNotPen);
    TFont Font2;
    ReadProperties(Font2, WriteProperties(Font));
    EXPECT_EQ(Font2.Name(), "DejaVu Serif");
    EXPECT_EQ(Font2.Size(), 11);
    EXPECT_EQ(Font2.Style(), fsBold | fsUnderline);
    EXPECT_EQ(Font2.Color(), clNone);
}

// Pixel sizes agree with points taken at a fixed 96 dots per inch: 8 × 96 / 72 = 10.67 rounds to
// 11, and 12 gives exactly 16.
TEST(GraphicsObjects, FontMetricsDoNotDependOnTheScreen)
{
    TFont Font;
    Font.SetSize(8);
    EXPECT_EQ(Font.ToQFont().pixelSize(), 11);
    Font.SetSize(12);
    Font.SetStyle(fsBold | fsItalic | fsStrikeOut);
    const QFont Q = Font.ToQFont();
    EXPECT_EQ(Q.pixelSize(), 16);
    EXPECT_TRUE(Q.bold());
    EXPECT_TRUE(Q.italic());
    EXPECT_FALSE(Q.underline());
    EXPECT_TRUE(Q.strikeOut());
    Font.SetSize(0);
    // A size of 0 still yields 1 pixel, because QFont does not accept a pixel size of zero or
    // less.
    EXPECT_EQ(Font.ToQFont().pixelSize(), 1);
}

TEST(Bitmap, IsTwentyFourBitWhiteAndRefusesBadSizes)
{
    TBitmap B(3, 2);
    EXPECT_EQ(B.Image().format(), QImage::Format_RGB888);
    EXPECT_EQ(B.Canvas().Pixels(2, 1), clWhite);
    B.Canvas().SetPixel(0, 0, clRed);
    // The size is checked before the old image is given up, so the width and the red pixel survive
    // the exception.
    EXPECT_THROW(B.SetSize(-1, 5), ERangeError);
    EXPECT_EQ(B.Width(), 3);
    EXPECT_EQ(B.Canvas().Pixels(0, 0), clRed); // nothing lost
    B.SetSize(0, 0);
    EXPECT_EQ(B.Width(), 0);
    B.Canvas().Rectangle(0, 0, 5, 5); // drawing into nothing is harmless
    // Reading a pixel that does not exist gives clNone, which no real pixel colour equals.
    EXPECT_EQ(B.Canvas().Pixels(0, 0), clNone);
}
