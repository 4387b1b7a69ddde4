// vorncluster --opengl: the picture painted through the OpenGL canvas, or exit status 2 with
// one message where no OpenGL context can be made.
#include <QFile>
#include <QImage>
#include <QProcess>

#include "chart/canvas/VornGLCanvas.h"
#include "tests/cli/CliTestSupport.h"

namespace vorn {
namespace {

using clitest::RunCli;
// The suite's name starts with GL: the sanitizer run checks these without the leak check, as
// the OpenGL driver they load leaks where no suppression can name it.
using GLCli = clitest::CliFixture;

TEST_F(GLCli, OpenGLWithoutAContextIsAnErrorThatWritesNothing)
{
    if (GLCanvasAvailable())
        GTEST_SKIP() << "OpenGL works in this process";
    const std::string png = Path("gl.png");
    const auto r = RunCli({"--iris", "0", "--png", png, "--opengl"});
    EXPECT_EQ(r.Status, 2);
    EXPECT_TRUE(r.Out.empty()) << r.Out;
    EXPECT_NE(r.Err.find("--opengl: OpenGL rendering is not available: "), std::string::npos)
        << r.Err;
    EXPECT_FALSE(QFile::exists(QString::fromStdString(png)));
}

TEST_F(GLCli, OpenGLWithoutAPictureIsOnlyAWarning)
{
    const auto r = RunCli({"--iris", "0", "--opengl"});
    EXPECT_EQ(r.Status, 0) << r.Err;
    EXPECT_NE(r.Err.find("--opengl only changes the picture"), std::string::npos) << r.Err;
}

#ifdef VORNCLUSTER_PATH
// A process of its own finds the display when there is one (the suite's own process stays
// headless): then the picture is painted, else the run fails cleanly.
TEST_F(GLCli, OpenGLPictureInAProcessOfItsOwn)
{
    const QString png = QString::fromStdString(Path("gl3d.png"));
    QProcess p;
    p.start(QStringLiteral(VORNCLUSTER_PATH),
            {"--iris", "1", "--3d", "--png", png, "--size", "320x240", "--opengl"});
    ASSERT_TRUE(p.waitForFinished(60000));
    const std::string err = p.readAllStandardError().toStdString();
    if (p.exitCode() == 2) {
        EXPECT_NE(err.find("OpenGL rendering is not available"), std::string::npos) << err;
        EXPECT_FALSE(QFile::exists(png));
        GTEST_SKIP() << "no OpenGL for a process here: " << err;
    }
    EXPECT_EQ(p.exitCode(), 0) << err;
    EXPECT_EQ(QImage(png).size(), QSize(320, 240));
}
#endif

} // namespace
} // namespace vorn
