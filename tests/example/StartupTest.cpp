/*
 * Builds start-up objects from small unit lists and from the example's own list, and checks what
 * their constructor and destructor leave behind. The constructor runs the units' first functions
 * in list order and the destructor runs the second ones backwards, so most tests keep the object
 * in an inner block and look again after it closes. The registries, the field separator and the
 * random seed are shared by the whole process, so a test that changes the registrations or the
 * separator puts them back before it ends.
 */
#include <gtest/gtest.h>

#include <cfenv>
#include <stdexcept>
#include <string>
#include <vector>

#include "chart/chart/VornStartup.h"
#include "chart/editor/VornForms.h"
#include "chart/panel/VornExtractField.h"
#include "chart/series/VornTools.h"
#include "dialogs/VornClusteringToolEditor.h"
#include "example/ExampleUnits.h"
#include "platform/core/System.h"
#include "tool/VornClusteringTool.h"

namespace vorn {
namespace {

bool ToolRegistered()
{
    return FindChartToolClass("TClusteringTool") != nullptr;
}

TEST(StartupTest, RunsTheUnitsInOrderAndEndsThemInReverse)
{
    std::vector<std::string> log;
    auto unit = [&log](const std::string& Name) {
        return TVornUnit{Name, [&log, Name] { log.push_back("+" + Name); },
                         [&log, Name] { log.push_back("-" + Name); }};
    };
    {
        // C has neither function. It still counts as started, but leaves nothing in the log on
        // either way.
        TVornStartup startup({unit("A"), unit("B"), {"C", nullptr, nullptr}});
        EXPECT_EQ(startup.Started(), (std::vector<std::string>{"A", "B", "C"}));
        EXPECT_EQ(log, (std::vector<std::string>{"+A", "+B"}));
    }
    EXPECT_EQ(log, (std::vector<std::string>{"+A", "+B", "-B", "-A"}));
}

TEST(StartupTest, AFailingUnitEndsTheStartedOnesAndTheErrorGoesOn)
{
    std::vector<std::string> log;
    TVornUnits units = {
        {"A", [&] { log.push_back("+A"); }, [&] { log.push_back("-A"); }},
        {"B", [] { throw std::runtime_error("no B"); }, [&] { log.push_back("-B"); }},
        {"C", [&] { log.push_back("+C"); }, nullptr}};
    // B throws before it counts as started, so its own end function is not run, C is not reached
    // and only A is undone.
    EXPECT_THROW(TVornStartup{units}, std::runtime_error);
    EXPECT_EQ(log, (std::vector<std::string>{"+A", "-A"}));
}

TEST(StartupTest, MasksFloatingPointExceptionsAndSeedsOnlyOnce)
{
    // The suite's own start-up has run: the seed from the clock is taken, the tool registered.
    EXPECT_TRUE(ToolRegistered());
    RandSeed(12345);
    // Unmasks division by zero first, so that the zero mask below is the constructor's doing. Left
    // unmasked, 1 / zero would raise SIGFPE and end the process.
    feenableexcept(FE_DIVBYZERO);
    {
        TVornStartup again({});
        EXPECT_EQ(GetRandSeed(), 12345u); // not seeded a second time
        EXPECT_EQ(fegetexcept(), 0);
        // volatile keeps the division for run time, when the mask counts.
        volatile double zero = 0;
        EXPECT_TRUE(std::isinf(1 / zero));
    }
}

TEST(StartupTest, TheExampleUnitsRegisterTheToolAndRemoveItAtTheEnd)
{
    // The suite's start-up holds a registration too: take it away to watch this one.
    UnregisterClusteringTool();
    UnregisterClusteringToolEditor();
    ASSERT_FALSE(ToolRegistered());
    ASSERT_EQ(GetFormClass("TClusteringToolEditor"), nullptr);
    {
        TVornStartup startup(ExampleUnits());
        EXPECT_TRUE(ToolRegistered());
        EXPECT_NE(GetFormClass("TClusteringToolEditor"), nullptr);
    }
    EXPECT_FALSE(ToolRegistered());
    EXPECT_EQ(GetFormClass("TClusteringToolEditor"), nullptr);
    // The inner start-up's end also took away what the suite's start-up had registered, so it is
    // put back for the tests that follow.
    RegisterClusteringTool();
    RegisterClusteringToolEditor();
}

TEST(ExtractFieldTest, SplitsAtTheProcessSeparator)
{
    // The loop below uses EXPECT, not ASSERT, so a failed case still reaches the line that
    // restores this value.
    const std::string saved = FieldSeparator();
    struct Case {
        const char* Separator;
        const char* Line;
        int K;
        const char* Field;
    } cases[] = {
        {",", "5.1,3.5,1.4,0.2,Iris-setosa", 1, "5.1"},
        {",", "5.1,3.5,1.4,0.2,Iris-setosa", 4, "0.2"},
        {",", "5.1,3.5,1.4,0.2,Iris-setosa", 5, "Iris-setosa"},
        {",", "5.1,3.5,1.4,0.2,Iris-setosa", 6, ""},
        {",", "5.1,3.5", 0, ""},
        {",", "5.1,3.5", -1, ""},
        {",", "", 1, ""},
        {",", "a,,c", 2, ""},
        {",", "a,,c", 3, "c"},
        {",", "a,", 2, ""},
        {";", "a,b;c", 1, "a,b"},
        {";", "a,b;c", 2, "c"},
        // A separator of several characters goes as a whole.
        {"::", "a::b::c", 2, "b"},
        {"::", "a::b::c", 3, "c"},
        {"", "a,b", 1, "a,b"},
        {"", "a,b", 2, ""},
    };
    for (const Case& c : cases) {
        FieldSeparator() = c.Separator;
        EXPECT_EQ(ExtractField(c.Line, c.K), c.Field)
            << "'" << c.Separator << "' \"" << c.Line << "\" K=" << c.K;
    }
    FieldSeparator() = saved;
}

} // namespace
} // namespace vorn
