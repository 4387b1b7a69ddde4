// The vorncluster program as a process: exit status and which stream carries what.
#include <QByteArray>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>

#include "CliTestSupport.h"

namespace {

using namespace vorn::clitest;

struct TProcessRun {
    int Status = -1;
    std::string Out, Err;
};

TProcessRun RunProcess(const QStringList& Args, const QByteArray& Input = {},
                       const QString& StdOutFile = {})
{
    QProcess p;
    if (!StdOutFile.isEmpty())
        p.setStandardOutputFile(StdOutFile);
    p.start(QStringLiteral(VORNCLUSTER_PATH), Args);
    EXPECT_TRUE(p.waitForStarted(10000));
    if (!Input.isEmpty())
        p.write(Input);
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(60000));
    TProcessRun r;
    r.Status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.Out = p.readAllStandardOutput().toStdString();
    r.Err = p.readAllStandardError().toStdString();
    return r;
}

TEST(CliProcess, HelpGoesToStandardOutputWithStatusZero)
{
    const auto r = RunProcess({"--help"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_TRUE(r.Err.empty()) << r.Err;
    EXPECT_NE(r.Out.find("Usage: vorncluster"), std::string::npos);
}

TEST(CliProcess, BadInputGivesOneLineOnStandardErrorAndStatusTwo)
{
    for (const QStringList& args :
         {QStringList{"--method", "dbscan", "-"}, QStringList{"/no/such/file.csv"}}) {
        const auto r = RunProcess(args, "1,2\n3,4\n");
        EXPECT_EQ(r.Status, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.Out.empty()) << r.Out;
        EXPECT_EQ(Lines(r.Err).size(), 1u) << r.Err;
        EXPECT_TRUE(r.Err.starts_with("vorncluster: ")) << r.Err;
    }
}

TEST(CliProcess, ReadsStandardInputAndWritesTheReport)
{
    const auto r = RunProcess({"-", "--method", "hierarchical", "--clusters", "2", "--csv"},
                              QByteArray::fromStdString(TwoGroups));
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(Lines(r.Out).size(), 5u) << r.Out;
}

TEST(CliProcess, FullOutputDeviceIsAnError)
{
    const auto r = RunProcess({"--iris", "0", "--seed", "1"}, {}, QStringLiteral("/dev/full"));
    EXPECT_EQ(r.Status, 2);
    EXPECT_NE(r.Err.find("cannot write the output"), std::string::npos) << r.Err;
}

} // namespace
