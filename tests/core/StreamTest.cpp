/*
 * Exercises the property stream through small classes that declare their properties in static
 * class information. WriteProperties turns an object into text and leaves out values equal to the
 * declared default; ReadProperties applies such text line by line through the setters. The tests
 * rely on field initialisers matching the declared defaults, so a fresh object writes almost
 * nothing and a written line marks a real difference. Reading is not atomic: lines before an error
 * keep their effect.
 */
#include "platform/core/Classes.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace vorn {
namespace {

// The enumerators run from 0 without gaps, so each one's value is the position of its name in
// TestShapeInfo.
enum TTestShape { tsCircle, tsSquare, tsTriangle };
// Names stand in enumerator order because the position is the ordinal: tsTriangle is third and
// gives 2. Swapping two names would stream the wrong shape without an error.
const TEnumInfo TestShapeInfo{"TTestShape", {"tsCircle", "tsSquare", "tsTriangle"}};

// Serves as the nested object of TTestOptions. Both fields start at their declared defaults, so an
// untouched instance has nothing to write and its block disappears from the text.
class TTestInner : public TPersistent {
public:
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo()
    {
        // The local static is built once, on the first call, and keeps one address for the rest of
        // the run. A derived class can therefore hold a pointer to its parent's information
        // whatever the order of first use.
        static const TClassInfo info(
            "TTestInner", &TPersistent::StaticClassInfo(),
            TPropertyList<TTestInner>()
                .Integer("Depth", &TTestInner::Depth, &TTestInner::SetDepth, 0)
                .Boolean("Enabled", &TTestInner::Enabled, &TTestInner::SetEnabled, false));
        return info;
    }
    int Depth() const { return FDepth; }
    void SetDepth(int Value) { FDepth = Value; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool Value) { FEnabled = Value; }

private:
    int FDepth = 0;
    bool FEnabled = false;
};

// A base with two properties, so the derived class shows inherited declarations.
class TTestBase : public TPersistent {
public:
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo()
    {
        static const TClassInfo info(
            "TTestBase", &TPersistent::StaticClassInfo(),
            TPropertyList<TTestBase>()
                .Boolean("Visible", &TTestBase::Visible, &TTestBase::SetVisible, true)
                .Integer("Count", &TTestBase::Count, &TTestBase::SetCount, 5));
        return info;
    }
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value) { FVisible = Value; }
    int Count() const { return FCount; }
    void SetCount(int Value)
    {
        // The check comes before the store, so a refused value leaves FCount as it was. The reader
        // puts the line and property name in front of this message.
        if (Value < 0)
            throw Exception("Count must not be negative");
        FCount = Value;
    }

private:
    // These initialisers must agree with the defaults declared above. With FCount starting at 6,
    // for example, a fresh object would write a Count line and the tests for empty output would
    // fail.
    bool FVisible = true;
    int FCount = 5;
};

// Covers the property kinds of the stream on top of the two inherited ones, including a property
// without a default, a nested object and an object property that yields null.
class TTestOptions : public TTestBase {
public:
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo()
    {
        using T = TTestOptions;
        // The parent's information is fetched while this one is being initialised, so the parent
        // is complete first. The order of the calls below is the order of the lines in the written
        // text.
        static const TClassInfo info(
            "TTestOptions", &TTestBase::StaticClassInfo(),
            TPropertyList<T>()
                .Single("Size", &T::Size, &T::SetSize, 1.1) // a Double literal, kept as Single
                .Double("Ratio", &T::Ratio, &T::SetRatio, 0.1)
                .Enumeration<TTestShape>("Shape", TestShapeInfo, &T::Shape, &T::SetShape, tsCircle)
                .Color("Color", &T::Color, &T::SetColor, 0x20000000u)
                .String("Caption", &T::Caption, &T::SetCaption, std::string())
                .Integer("Seed", &T::Seed, &T::SetSeed, std::nullopt) // always written
                .Object("Inner", &T::Inner, &T::Inner)
                .Object("Missing", &T::Missing, &T::Missing));
        return info;
    }
    float Size() const { return FSize; }
    void SetSize(float Value) { FSize = Value; }
    double Ratio() const { return FRatio; }
    void SetRatio(double Value) { FRatio = Value; }
    TTestShape Shape() const { return FShape; }
    void SetShape(TTestShape Value) { FShape = Value; }
    std::uint32_t Color() const { return FColor; }
    void SetColor(std::uint32_t Value) { FColor = Value; }
    std::string Caption() const { return FCaption; }
    void SetCaption(const std::string& Value) { FCaption = Value; }
    int Seed() const { return FSeed; }
    void SetSeed(int Value) { FSeed = Value; }
    // The Object declaration names this function twice. The two overloads give it a mutable
    // pointer as well as a const one, so both are needed.
    TTestInner* Inner() { return FInner.get(); }
    const TTestInner* Inner() const { return FInner.get(); }
    // An object property with nothing behind it.
    TTestInner* Missing() { return nullptr; }
    const TTestInner* Missing() const { return nullptr; }

private:
    // 1.1f and the Double 1.1 differ once widened, so the default has to be narrowed to Single
    // before the comparison. Otherwise a fresh object would write Size.
    float FSize = 1.1f;
    double FRatio = 0.1;
    TTestShape FShape = tsCircle;
    std::uint32_t FColor = 0x20000000u;
    std::string FCaption;
    int FSeed = 0;
    // Created together with its owner, so a block can be read into it at once. The unique_ptr also
    // makes TTestOptions non-copyable.
    std::unique_ptr<TTestInner> FInner = std::make_unique<TTestInner>();
};

// Declares the inherited Count again with another default, as a class with a different
// constructor value does.
class TTestRecount : public TTestBase {
public:
    // Brings the inherited field in line with the default of 9 declared below; the base
    // initialiser alone would leave 5 and a fresh object would write Count.
    TTestRecount() { SetCount(9); }
    const TClassInfo& ClassInfo() const override { return StaticClassInfo(); }
    static const TClassInfo& StaticClassInfo()
    {
        // The list is typed on TTestBase because the accessors are members of that class. The
        // parent link still supplies Visible.
        static const TClassInfo info("TTestRecount", &TTestBase::StaticClassInfo(),
                                     TPropertyList<TTestBase>().Integer("Count", &TTestBase::Count,
                                                                        &TTestBase::SetCount, 9));
        return info;
    }
};

TEST(PropertyDeclarations, InheritParentFirst)
{
    std::vector<std::string> names;
    for (const TPropInfo* p : TTestOptions::StaticClassInfo().AllProperties())
        names.push_back(p->Name);
    // Inherited properties lead, then the class's own in declaration order. This order decides the
    // layout of the written text too.
    EXPECT_EQ(names, (std::vector<std::string>{"Visible", "Count", "Size", "Ratio", "Shape",
                                               "Color", "Caption", "Seed", "Inner", "Missing"}));
    // Lookup ignores case, so "count" finds Count, while an unknown name gives null instead of an
    // error.
    EXPECT_NE(TTestOptions::StaticClassInfo().FindProperty("count"), nullptr);
    EXPECT_EQ(TTestOptions::StaticClassInfo().FindProperty("Nope"), nullptr);
    TTestOptions o;
    EXPECT_EQ(o.ClassName(), "TTestOptions");
    EXPECT_EQ(TestShapeInfo.OrdinalOf("tsTriangle"), 2);
    EXPECT_EQ(TestShapeInfo.OrdinalOf("tsHexagon"), -1);
}

TEST(PropertyStream, ARedeclaredPropertyTakesItsNewDefault)
{
    TTestRecount o;
    // Two, not three: the new Count replaces the inherited entry rather than standing beside it.
    EXPECT_EQ(TTestRecount::StaticClassInfo().AllProperties().size(), 2u);
    EXPECT_EQ(WriteProperties(o), "");
    o.SetCount(5); // the base's default is no default here
    EXPECT_EQ(WriteProperties(o), "Count = 5\n");
    // The constructor leaves 9 here, so finding 5 afterwards shows that the line was really
    // applied.
    TTestRecount r;
    ReadProperties(r, "Count = 5");
    EXPECT_EQ(r.Count(), 5);
}

TEST(PropertyStream, DefaultsAreLeftOut)
{
    TTestOptions o;
    // Only the property without a default; the inner object is all defaults, so no block.
    EXPECT_EQ(WriteProperties(o), "Seed = 0\n");
    o.SetSize(1.1f); // equal as a Single to the declared 1.1
    o.SetColor(0x20000000u);
    EXPECT_EQ(WriteProperties(o), "Seed = 0\n");
}

TEST(PropertyStream, RoundTripsEveryKindExactly)
{
    TDecimalSeparatorScope comma(','); // the stream never uses the process separator
    TTestOptions o;
    o.SetVisible(false);
    o.SetCount(7);
    // This is the smallest positive Single. The text needs just enough digits to read back as the
    // same Single, so "1e-45" is sufficient.
    o.SetSize(1.401298464324817e-45f);
    // One third is written with 16 digits here; the 15 digits of FloatToStr would read back as a
    // different Double.
    o.SetRatio(1.0 / 3.0);
    o.SetShape(tsTriangle);
    o.SetColor(0x000000FFu);
    // Quote, backslash, newline, tab and the control byte come out as escapes, which keeps the
    // value on one line. The two UTF-8 bytes at the end pass through unchanged.
    o.SetCaption("Say \"hi\"\\\n\tend\x01 \xC3\xA9");
    o.SetSeed(-42);
    // One changed field is enough to bring the block back. Enabled still has its default, so the
    // block holds Depth alone.
    o.Inner()->SetDepth(3);

    const std::string text = WriteProperties(o);
    // The text follows declaration order with the inherited lines first. Missing leaves no trace
    // because it has no object.
    EXPECT_EQ(text, "Visible = False\n"
                    "Count = 7\n"
                    "Size = 1e-45\n"
                    "Ratio = 0.3333333333333333\n"
                    "Shape = tsTriangle\n"
                    "Color = $000000FF\n"
                    "Caption = \"Say \\\"hi\\\"\\\\\\n\\tend\\x01 \xC3\xA9\"\n"
                    "Seed = -42\n"
                    "Inner {\n"
                    "  Depth = 3\n"
                    "}\n");

    TTestOptions r;
    ReadProperties(r, text);
    EXPECT_FALSE(r.Visible());
    EXPECT_EQ(r.Count(), 7);
    EXPECT_EQ(r.Size(), 1.401298464324817e-45f);
    EXPECT_EQ(r.Ratio(), 1.0 / 3.0);
    EXPECT_EQ(r.Shape(), tsTriangle);
    EXPECT_EQ(r.Color(), 0x000000FFu);
    EXPECT_EQ(r.Caption(), o.Caption());
    EXPECT_EQ(r.Seed(), -42);
    EXPECT_EQ(r.Inner()->Depth(), 3);
    // Writing the copy again also covers what is not compared one by one above, such as Enabled of
    // the inner object.
    EXPECT_EQ(WriteProperties(r), text);
}

TEST(PropertyStream, FloatsKeepEveryBitIncludingSpecialValues)
{
    // Zero sign, both infinities, the smallest denormal and the largest finite Double are the
    // values that rounding or a careless parser would lose.
    const double doubles[] = {0.1,
                              -2.5e-300,
                              4.9406564584124654e-324,
                              1.7976931348623157e308,
                              -0.0,
                              std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity()};
    for (double d : doubles) {
        // A new pair for each value keeps an earlier result from hiding a failed read. For 0.1 no
        // Ratio line is written, and the reader has the value from its constructor.
        TTestOptions o, r;
        o.SetRatio(d);
        ReadProperties(r, WriteProperties(o));
        // -0.0 == 0.0 is true, so the value comparison alone would accept a lost sign.
        EXPECT_EQ(std::signbit(r.Ratio()), std::signbit(d)) << d;
        EXPECT_EQ(r.Ratio(), d) << WriteProperties(o);
    }
    TTestOptions o, r;
    o.SetSize(std::nanf(""));
    o.SetRatio(std::nan(""));
    ReadProperties(r, WriteProperties(o));
    // A NaN is unequal even to itself, so equality cannot be used here.
    EXPECT_TRUE(std::isnan(r.Size()));
    EXPECT_TRUE(std::isnan(r.Ratio()));
    // The largest finite Single. The reader still holds NaN from the step before, so the line must
    // overwrite it.
    o.SetSize(3.4028235e38f);
    ReadProperties(r, WriteProperties(o));
    EXPECT_EQ(r.Size(), 3.4028235e38f);
}

TEST(PropertyStream, ReadsHandWrittenText)
{
    TTestOptions o;
    // Accepts comments, blank lines, missing or extra spaces, a carriage return, names and values
    // in another case, both hex prefixes and a last line without a newline. "$10" is hexadecimal
    // and gives 16.
    ReadProperties(o, "# settings\n"
                      "\n"
                      "  visible=FALSE  \r\n"
                      "shape = TSSQUARE\n"
                      "Color = 0xFF\n"
                      "Count = $10\n"
                      "Ratio = -1.5E+3\n"
                      "Inner{\n"
                      "}\n"
                      "Inner {\n"
                      "  Enabled = True\n"
                      "}");
    EXPECT_FALSE(o.Visible());
    EXPECT_EQ(o.Shape(), tsSquare);
    EXPECT_EQ(o.Color(), 0xFFu);
    EXPECT_EQ(o.Count(), 16);
    EXPECT_EQ(o.Ratio(), -1500.0);
    // The second block reads into the same inner object, so an empty block before it does no harm.
    EXPECT_TRUE(o.Inner()->Enabled());
}

TEST(PropertyStream, BadTextNamesTheLineAndKeepsEarlierValues)
{
    const struct {
        const char* Text;
        const char* Message;
    } cases[] = {
        {"Count = 7\nBogus = 1", "Line 2: unknown property 'Bogus' of TTestOptions"},
        {"Count = 7\nInner {\n  Count = 1\n}", "Line 3: unknown property 'Count' of TTestInner"},
        {"Count = 7\nCount = seven",
         "Line 2: 'seven' is not a valid Integer value for property 'Count'"},
        {"Count = 7\nCount = 2147483648",
         "Line 2: '2147483648' is not a valid Integer value for property 'Count'"},
        {"Count = 7\nVisible = yes",
         "Line 2: 'yes' is not a valid Boolean value for property 'Visible'"},
        {"Count = 7\nRatio = 1,5",
         "Line 2: '1,5' is not a valid Double value for property 'Ratio'"},
        {"Count = 7\nSize = 1e39",
         "Line 2: '1e39' is not a valid Single value for property 'Size'"},
        {"Count = 7\nColor = $100000000",
         "Line 2: '$100000000' is not a valid colour value for property 'Color'"},
        {"Count = 7\nCaption = \"open",
         "Line 2: '\"open' is not a valid string value for property 'Caption'"},
        {"Count = 7\nCaption = \"a\" \"b\"",
         "Line 2: '\"a\" \"b\"' is not a valid string value for property 'Caption'"},
        {"Count = 7\nShape = tsHexagon",
         "Line 2: 'tsHexagon' is not a member of TTestShape for property 'Shape'"},
        {"Count = 7\nCount = -1", "Line 2: property 'Count': Count must not be negative"},
        {"Count = 7\nInner = 3",
         "Line 2: property 'Inner' is an object and takes a block, not a value"},
        {"Count = 7\nCount {", "Line 2: property 'Count' is not an object and takes no block"},
        {"Count = 7\nMissing {", "Line 2: property 'Missing' has no object to read into"},
        {"Count = 7\nCount 8", "Line 2: expected '=' or '{' after property 'Count'"},
        {"Count = 7\n= 8", "Line 2: expected a property name, found '= 8'"},
        {"Count = 7\n}", "Line 2: '}' without an open block"},
        {"Count = 7\nInner {\n  Depth = 2\n",
         "Line 3: block 'Inner' opened on line 2 is not closed"},
    };
    for (const auto& c : cases) {
        TTestOptions o;
        try {
            ReadProperties(o, c.Text);
            // Not fatal, so the Count check below and the remaining cases still run.
            ADD_FAILURE() << "no error for: " << c.Text;
        } catch (const EReadError& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
        // A new object has Count 5, so 7 shows that the first line took effect and was not rolled
        // back. For "Count = -1" it also shows that the setter refused before storing.
        EXPECT_EQ(o.Count(), 7) << "the line before the error stays read: " << c.Text;
    }
    TTestOptions o;
    EXPECT_THROW(ReadProperties(o, "Inner {\n  Depth = 2\n"), Exception);
    // Values inside an unclosed block stay as well; the error is raised only at the end of the
    // text.
    EXPECT_EQ(o.Inner()->Depth(), 2);
}

// TTestOptions does not override Assign, so the inherited one refuses. The message gives the
// source's class first and the target's second.
TEST(Persistent, DefaultAssignRefusesWithBothClassNames)
{
    TTestOptions target;
    TTestInner source;
    try {
        target.Assign(source);
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Cannot assign a TTestInner to a TTestOptions");
    }
}

} // namespace
} // namespace vorn
