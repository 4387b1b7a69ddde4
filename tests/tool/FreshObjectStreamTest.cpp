// A freshly made object writes nothing but its always-stored properties: every field starts
// from the default its class declares, so "unchanged" in the stream means unchanged.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "chart/canvas/VornCanvas.h"
#include "chart/chart/VornChart.h"
#include "chart/panel/VornRender.h"
#include "chart/series/VornSeries.h"
#include "chart/tree/VornTree.h"
#include "engine/VornClustering.h"
#include "platform/core/Classes.h"
#include "tool/VornClusterMarker.h"
#include "tool/VornClusteringTool.h"
#include "tool/VornSeriesProvider.h"

namespace vorn {
namespace {

// Removes the indentation of nested blocks. The result is a view into the caller's text, so that
// text must outlive it, and a line of spaces alone becomes empty.
std::string_view Trimmed(std::string_view S)
{
    while (!S.empty() && S.front() == ' ')
        S.remove_prefix(1);
    return S;
}

// The written lines of properties that declare a default (so should not have been written),
// as "Block.Name = value". Properties without a default are written always and pass.
std::vector<std::string> WrittenDefaults(const TPersistent& Object)
{
    std::vector<std::string> found;
    // Works as a stack: the last entry is the object whose block is being read. It holds one entry
    // more than path, since the outermost object has no block name.
    std::vector<const TPersistent*> objects{&Object};
    std::vector<std::string> path;
    const std::string text = WriteProperties(Object);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // The last line may lack a newline and then runs to the end of the text.
        if (end == std::string::npos)
            end = text.size();
        const std::string_view line = Trimmed(std::string_view(text).substr(start, end - start));
        // Moves past the newline before any continue below, so every branch advances. After a last
        // line without a newline, start lies beyond the text and the loop ends.
        start = end + 1;
        // The end of a block returns to the enclosing object. Both stacks shrink together to stay
        // in step.
        if (line == "}") {
            objects.pop_back();
            path.pop_back();
            continue;
        }
        // The name ends at the first space: "HorizSize = 0" gives HorizSize and "Pointer {" gives
        // Pointer.
        const std::string name(line.substr(0, line.find(' ')));
        const TPropInfo* prop = objects.back()->ClassInfo().FindProperty(name);
        // A name the class does not know is reported too, so the text and the class info cannot
        // drift apart unnoticed.
        if (!prop) {
            found.push_back("unknown line " + std::string(line));
            continue;
        }
        // A block header is not itself reported. Its lines are looked up in the nested object's
        // own class, which may declare different defaults.
        if (line.back() == '{') {
            objects.push_back(prop->ConstObject(*objects.back()));
            path.push_back(name);
            continue;
        }
        // The path makes the report readable: a HorizSize line with a default inside Pointer would
        // be listed as "Pointer.HorizSize = 3".
        if (prop->Default) {
            std::string where;
            for (const std::string& p : path)
                where += p + ".";
            found.push_back(where + std::string(line));
        }
    }
    return found;
}

TEST(FreshObjectStream, EveryRegisteredClassWritesOnlyItsAlwaysStoredProperties)
{
    // Must come before the names are fetched, so that the classes it registers are among those
    // checked.
    RegisterClusteringTool();
    const std::vector<std::string> names = RegisteredClassNames();
    // With no names the loop would check nothing and still pass.
    ASSERT_FALSE(names.empty());
    for (const std::string& name : names) {
        std::unique_ptr<TPersistent> made = FindClass(name)(nullptr);
        ASSERT_NE(made, nullptr) << name;
        EXPECT_EQ(WrittenDefaults(*made), std::vector<std::string>()) << name;
    }
}

TEST(FreshObjectStream, TheChartTreeAndRenderingClassesWriteOnlyAlwaysStoredProperties)
{
    // The clustering makers capture the provider by reference and hand its address to their
    // objects, so it is declared first and outlives them.
    TSeriesProvider provider;
    // Functions are stored instead of objects because the constructors take different arguments.
    // Each object is also made only when its turn comes and is gone before the next one.
    const std::vector<std::pair<std::string, std::function<std::unique_ptr<TPersistent>()>>>
        makers = {
            {"TChart", [] { return std::make_unique<TChart>(nullptr); }},
            {"TTree", [] { return std::make_unique<TTree>(nullptr); }},
            {"TPointSeries", [] { return std::make_unique<TPointSeries>(nullptr); }},
            {"TPoint3DSeries", [] { return std::make_unique<TPoint3DSeries>(nullptr); }},
            {"TVornGDIPlus", [] { return std::make_unique<TVornGDIPlus>(nullptr); }},
            {"TVornOpenGL", [] { return std::make_unique<TVornOpenGL>(nullptr); }},
            {"TSeriesPointer", [] { return std::make_unique<TSeriesPointer>(nullptr); }},
            {"TClusterMarker", [] { return std::make_unique<TClusterMarker>(clRed); }},
            {"TChartPen", [] { return std::make_unique<TChartPen>(); }},
            {"TFont", [] { return std::make_unique<TFont>(); }},
            {"TKMeansClustering", [&] { return std::make_unique<TKMeansClustering>(&provider); }},
            {"TQTClustering", [&] { return std::make_unique<TQTClustering>(&provider); }},
            {"THierarchicalClustering",
             [&] { return std::make_unique<THierarchicalClustering>(&provider); }},
        };
    // An empty result means that no property with a declared default was written. The name tells
    // which class failed.
    for (const auto& [name, make] : makers)
        EXPECT_EQ(WrittenDefaults(*make()), std::vector<std::string>()) << name;
}

TEST(FreshObjectStream, AChartBrushSetBackToItsStartingColourReadsBackSo)
{
    // The series brush starts at clDefault: a brush turned white and one left alone must not
    // both be written as "unchanged".
    TPointSeries a(nullptr);
    a.Brush().SetColor(clWhite);
    TPointSeries b(nullptr);
    // b's own brush was never touched, so white can reach it only through the written text.
    ReadProperties(b, WriteProperties(a));
    EXPECT_EQ(b.Brush().Color(), clWhite);
}

} // namespace
} // namespace vorn
