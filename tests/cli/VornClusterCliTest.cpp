// The vorncluster program as a process: exit status and which stream carries what.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>

#include "CliTestSupport.h"

namespace {

using namespace vorn::clitest;

// Status is -1 unless the program ended normally, so a crash can never be taken for the status 0
// or 2 that the tests expect.
struct TProcessRun {
    int Status = -1;
    std::string Out, Err;
};

// Starts the program, feeds it the input, closes the input and waits. With StdOutFile set, the
// output goes to that file and Out stays empty.
TProcessRun RunProcess(const QStringList& Args, const QByteArray& Input = {},
                       const QString& StdOutFile = {})
{
    QProcess p;
    // The redirection takes effect only when a process is started, so it has to come before
    // start().
    if (!StdOutFile.isEmpty())
        p.setStandardOutputFile(StdOutFile);
    p.start(QStringLiteral(VORNCLUSTER_PATH), Args);
    EXPECT_TRUE(p.waitForStarted(10000));
    if (!Input.isEmpty())
        p.write(Input);
    // Closing the channel gives the program its end of input. Without it, a run reading "-" would
    // wait for more data until the time limit. It is done even when there is no input to send.
    p.closeWriteChannel();
    EXPECT_TRUE(p.waitForFinished(60000));
    TProcessRun r;
    // exitCode() means something only after a normal exit, so a crash is mapped to -1 first.
    r.Status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.Out = p.readAllStandardOutput().toStdString();
    r.Err = p.readAllStandardError().toStdString();
    return r;
}

// Help that was asked for is a result and not an error, hence the output stream, the status 0 and
// an empty error stream.
TEST(CliProcess, HelpGoesToStandardOutputWithStatusZero)
{
    const auto r = RunProcess({"--help"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_TRUE(r.Err.empty()) << r.Err;
    EXPECT_NE(r.Out.find("Usage: vorncluster"), std::string::npos);
}

TEST(CliProcess, BadInputGivesOneLineOnStandardErrorAndStatusTwo)
{
    // The two runs fail at different places, one on a method name that is not accepted and one on
    // a file that cannot be found, yet both must end the same way.
    for (const QStringList& args :
         {QStringList{"--method", "dbscan", "-"}, QStringList{"/no/such/file.csv"}}) {
        const auto r = RunProcess(args, "1,2\n3,4\n");
        EXPECT_EQ(r.Status, 2) << args.join(' ').toStdString();
        // Nothing may reach the output stream on failure, so that a program reading it does not
        // take part of a report for a whole one.
        EXPECT_TRUE(r.Out.empty()) << r.Out;
        EXPECT_EQ(Lines(r.Err).size(), 1u) << r.Err;
        EXPECT_TRUE(r.Err.starts_with("vorncluster: ")) << r.Err;
    }
}

TEST(CliProcess, ReadsStandardInputAndWritesTheReport)
{
    // The "-" stands before the options here and still means standard input.
    const auto r = RunProcess({"-", "--method", "hierarchical", "--clusters", "2", "--csv"},
                              QByteArray::fromStdString(TwoGroups));
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_EQ(Lines(r.Out).size(), 6u) << r.Out; // a header, then the five rows
}

// /dev/full can be opened, but each write to it fails for lack of space. With buffered output that
// may show only on the final flush, so the program has to check that as well before it returns 0.
TEST(CliProcess, FullOutputDeviceIsAnError)
{
    const auto r = RunProcess({"--iris", "0", "--seed", "1"}, {}, QStringLiteral("/dev/full"));
    EXPECT_EQ(r.Status, 2);
    EXPECT_NE(r.Err.find("cannot write the output"), std::string::npos) << r.Err;
}

// The reports run on the clustering session alone: with a display platform that cannot
// start, every report still runs (a GUI application would abort the process), and only the
// picture needs one.
TEST(CliProcess, ReportsNeedNoGuiApplication)
{
    QProcess p;
    // The rest of the environment is kept and a single variable replaced, so the program still
    // finds whatever else it needs.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("no-such-platform"));
    p.setProcessEnvironment(env);
    // One process object serves all the formats in turn; each run has finished before the next
    // start.
    for (const QString& format : {QStringLiteral("--json"), QStringLiteral("--csv"),
                                  QStringLiteral("--no-indices")}) {
        p.start(QStringLiteral(VORNCLUSTER_PATH),
                {QStringLiteral("--iris"), QStringLiteral("2"), QStringLiteral("--seed"),
                 QStringLiteral("3"), format});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << format.toStdString();
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        EXPECT_FALSE(p.readAllStandardOutput().isEmpty());
    }
    p.start(QStringLiteral(VORNCLUSTER_PATH),
            {QStringLiteral("--iris"), QStringLiteral("2"), QStringLiteral("--png"),
             QDir::temp().filePath(QStringLiteral("vorncluster-no-platform.png"))});
    ASSERT_TRUE(p.waitForFinished(60000));
    // Both an aborted process and a normal exit with a status other than 0 are accepted. Only
    // success would be wrong, as the picture needs the platform that cannot start.
    EXPECT_FALSE(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0);
}

TEST(CliProcess, AnEndlessLineIsRefusedBeforeMemoryRunsOut)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit allows";
#endif
    // A line far longer than the address space allows, from a stream that never ends it.
    QProcess p;
    // The shell limits the address space to 400000 KiB and pipes in 2,000,000,000 digits without a
    // line end. After -c the first argument becomes $0, so the program's path needs no quoting
    // inside the script. The pipeline's status is that of its last command, the program itself.
    p.start(QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"),
             QStringLiteral("ulimit -v 400000; head -c 2000000000 /dev/zero "
                            "| tr '\\0' 1 | exec \"$0\" -"),
             QStringLiteral(VORNCLUSTER_PATH)});
    ASSERT_TRUE(p.waitForFinished(60000));
    const std::string err = p.readAllStandardError().toStdString();
    // The 64 MiB limit on a record is far below the address space allowed, so the program must
    // stop with its own message and status 2 and not with a failed allocation.
    EXPECT_EQ(p.exitCode(), 2) << err;
    EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
    EXPECT_NE(err.find("vorncluster: standard input, line 1: a record of more than 64 MiB"),
              std::string::npos)
        << err;
}

class CliProcessFiles : public CliFixture {};

TEST_F(CliProcessFiles, APictureThatCannotBeWrittenLeavesTheOldOne)
{
    // Under a file size limit of 4 KB (and its signal ignored) the picture cannot be written.
    const std::string png = Path("kept.png");
    const QByteArray old(20000, 'o');
    {
        // The inner block closes the file, and so flushes it, before the program is started on the
        // same path.
        QFile f(QString::fromStdString(png));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(old);
    }
    QProcess p;
    // An ignored signal stays ignored across exec. Without the trap, passing the size limit would
    // kill the process; with it the write fails with the error "File too large", which the message
    // must carry.
    p.start(QStringLiteral("/bin/sh"), {"-c", "trap '' XFSZ; ulimit -f 8; exec \"$0\" \"$@\"",
                                        QStringLiteral(VORNCLUSTER_PATH), "--iris", "0", "--png",
                                        QString::fromStdString(png)});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 2);
    const std::string err = p.readAllStandardError().toStdString();
    EXPECT_EQ(err, "vorncluster: cannot write the picture to '" + png + "': File too large\n");
    QFile f(QString::fromStdString(png));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Compared as a plain bool, so a failure does not print 20000 bytes.
    EXPECT_TRUE(f.readAll() == old);
    // The pattern would also find a partly written file left beside the picture under a longer
    // name. One match means that only the old picture is there.
    EXPECT_EQ(QDir(QFileInfo(f).path()).entryList({"kept.png*"}, QDir::Files).size(), 1);
}

} // namespace

namespace {

// Standard input is read as a named file is: a failed read is reported, never taken for the
// end of the data, and a folder is named for what it is.
TEST(CliProcess, StandardInputFailuresAreReportedAsForAFile)
{
    struct TCase {
        const char* Redirect;
        const char* Message;
    };
    // "0>/dev/null" opens standard input for writing only, so the first read fails with "Bad file
    // descriptor". "</" makes it the root directory.
    for (const TCase& c :
         {TCase{"0>/dev/null", "vorncluster: standard input: read error before the first line "
                               "(Bad file descriptor)\n"},
          TCase{"</", "vorncluster: standard input is a directory, not a CSV file\n"}}) {
        QProcess p;
        // The redirection is joined to the script text so that the shell reads it as syntax. exec
        // then hands the redirected input to the program, and its status becomes the shell's.
        p.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), QStringLiteral("exec \"$0\" - ") + c.Redirect,
                 QStringLiteral(VORNCLUSTER_PATH)});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 2) << c.Redirect;
        EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
        // The whole text is compared, with its line end, so a second line would fail the test too.
        EXPECT_EQ(p.readAllStandardError().toStdString(), c.Message);
    }
}

} // namespace
