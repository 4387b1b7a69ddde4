// vorncluster: clusters a CSV file or the built-in data with the Vorngraph clustering tool.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "cli/VornClusterOptions.h"
#include "cli/VornClusterRun.h"
#include "cli/VornDataSets.h"
#include "cli/VornPointTable.h"
#include "platform/core/SysUtils.h"
#include "platform/core/System.h"

namespace {

vorn::TPointTable LoadPoints(const vorn::TClusterOptions& O)
{
    using namespace vorn;
    switch (O.Input) {
    case TInputKind::File: {
        std::error_code ec;
        if (std::filesystem::is_directory(O.FileName, ec))
            throw Exception("'" + O.FileName + "' is a directory, not a CSV file");
        errno = 0;
        std::ifstream in(O.FileName, std::ios::binary);
        if (!in) {
            const std::string reason = errno ? std::strerror(errno) : "cannot be read";
            throw Exception("cannot open '" + O.FileName + "': " + reason);
        }
        return ReadPointsCsv(in, O.FileName);
    }
    case TInputKind::StdIn:
        return ReadPointsCsv(std::cin, "standard input");
    case TInputKind::Iris:
        return IrisPoints(O.IrisMapping, O.Force3D);
    case TInputKind::Random:
        return RandomPoints(O.RandomCount, O.Force3D);
    case TInputKind::None:
        break;
    }
    throw Exception("no input");
}

int Fail(const std::string& Message)
{
    std::fflush(stdout);
    std::fprintf(stderr, "vorncluster: %s\n", Message.c_str());
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace vorn;
    try {
        StartClusterProcess();
        const TClusterOptions options =
            ParseClusterOptions(std::vector<std::string>(argv + 1, argv + argc));
        if (options.Help) {
            std::fputs(ClusterHelpText().c_str(), stdout);
            return 0;
        }
        if (options.Seed)
            RandSeed(*options.Seed);
        const TPointTable points = LoadPoints(options);
        // Everything is written at the end, so a failure leaves standard output empty.
        const std::string out = RunClustering(points, options);
        std::fwrite(out.data(), 1, out.size(), stdout);
        if (std::fflush(stdout) != 0)
            return Fail("cannot write the output");
        return 0;
    } catch (const std::bad_alloc&) {
        return Fail("out of memory: the input is too large to cluster");
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
}
