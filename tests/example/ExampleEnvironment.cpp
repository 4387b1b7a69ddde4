// The example's start-up around the whole suite, as main() holds it around the window.
#include <gtest/gtest.h>

#include <memory>

#include "chart/chart/VornStartup.h"
#include "example/ExampleUnits.h"

namespace {

class ExampleEnvironment : public ::testing::Environment {
public:
    void SetUp() override { FStartup = std::make_unique<vorn::TVornStartup>(vorn::ExampleUnits()); }
    void TearDown() override { FStartup.reset(); }

private:
    std::unique_ptr<vorn::TVornStartup> FStartup;
};

const auto* const Registered = ::testing::AddGlobalTestEnvironment(new ExampleEnvironment);

} // namespace
