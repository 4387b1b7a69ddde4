// Feeds arbitrary command lines to the batch front-end's argument parser (arguments split at
// each NUL byte). It only parses: nothing is read or written. A command line is accepted with
// exactly one input (or --help) or refused with a message; an accepted one lists its unused
// settings for each method.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/VornClusterOptions.h"
#include "platform/core/SysUtils.h"

using namespace vorn;

namespace {

[[noreturn]] void Fail(const char* What)
{
    std::fprintf(stderr, "options fuzz: %s\n", What);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < Size; ++i) {
        if (Data[i] == 0)
            args.emplace_back();
        else
            args.back().push_back(static_cast<char>(Data[i]));
    }
    TClusterOptions options;
    try {
        options = ParseClusterOptions(args);
    } catch (const Exception& e) {
        if (e.Message().empty())
            Fail("a refusal without a message");
        return 0;
    }
    if (!options.Help && options.Input == TInputKind::None)
        Fail("accepted without an input");
    if (options.Input == TInputKind::Random && options.RandomCount < 1)
        Fail("accepted random data without points");
    for (const TClusteringMethod m : {cmKMeans, cmHierarchical, cmQT})
        for (const std::string& note : UnusedSettings(options, m))
            if (note.empty())
                Fail("an empty warning");
    return 0;
}
