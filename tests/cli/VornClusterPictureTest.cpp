// The pictures: size, colours, the cluster fill, unplaced points in grey, and why a picture
// cannot be written.
#include <QImage>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "CliTestSupport.h"
#include "chart/chart/VornChart.h"
#include "cli/VornClusterPicture.h"
#include "platform/graphics/Graphics.h"

namespace {

using namespace vorn;
using namespace vorn::clitest;
using ClusterPicture = CliFixture;

// Runs the front-end in-process to write PNG files, then reads them back and judges them by their
// pixels. Picture loads a file in one fixed pixel format; CountColour and IsTintOf look for a
// solid or a translucent palette colour, which ToRgb converts from the chart's own colour type.
// Several tests paint the same data twice, with and without the option under test, so that the
// difference between the two images shows what that option painted.
QImage Picture(const std::string& File)
{
    QImage image(QString::fromStdString(File));
    EXPECT_FALSE(image.isNull()) << File;
    return image.convertToFormat(QImage::Format_RGB32);
}

// Pixels of exactly this colour.
int CountColour(const QImage& Image, QRgb Colour)
{
    // Only the low 24 bits are compared, so alpha does not matter.
    int n = 0;
    for (int y = 0; y < Image.height(); ++y)
        for (int x = 0; x < Image.width(); ++x)
            n += (Image.pixel(x, y) & 0xFFFFFF) == (Colour & 0xFFFFFF);
    return n;
}

// TColor keeps red in the lowest byte and QRgb keeps it in the third, so the bytes must be
// swapped: 0x0000FF becomes qRgb(255, 0, 0), not blue.
QRgb ToRgb(TColor C)
{
    return qRgb(C & 0xFF, (C >> 8) & 0xFF, (C >> 16) & 0xFF);
}

// A colour between white and C (a translucent C over white), not white itself.
bool IsTintOf(QRgb Pixel, QRgb C)
{
    // Blending C over white at opacity a moves each channel a times as far from white as C itself,
    // so p must be proportional to c.
    const int p[3] = {255 - qRed(Pixel), 255 - qGreen(Pixel), 255 - qBlue(Pixel)};
    const int c[3] = {255 - qRed(C), 255 - qGreen(C), 255 - qBlue(C)};
    // Pixels this close to white have differences too small to tell one hue from another.
    if (p[0] + p[1] + p[2] < 30)
        return false;
    // Proportional triples have equal cross products. For C = (255, 0, 0), c is (0, 255, 255); the
    // pixel (255, 128, 128) gives p = (0, 127, 127), and each pair differs by 0. The slack of 765
    // absorbs rounding of about three levels in a channel.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            if (std::abs(p[i] * c[j] - p[j] * c[i]) > 3 * 255)
                return false;
    return true;
}

TEST_F(ClusterPicture, PngHasTheAskedSizeAndColouredPoints)
{
    const std::string png = Path("out.png");
    const auto r = RunCli({"--iris", "0", "--seed", "1", "--png", png, "--size", "320x240",
                           "--centers", "--centroids"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_TRUE(r.Err.empty()) << r.Err;
    const QImage image = Picture(png);
    EXPECT_EQ(image.size(), QSize(320, 240));
    std::set<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 8u);
}

TEST_F(ClusterPicture, LegendShowsEachClustersColourInACornerOfThePlot)
{
    const std::string plain = Path("plain.png"), legend = Path("legend.png");
    // The fixed seed gives both runs the same clusters, so that only the legend can differ.
    const std::vector<std::string> args = {"--iris",     "0", "--seed", "1",
                                           "--clusters", "3", "--size", "400x300"};
    auto run = [&](const std::string& File, bool Legend) {
        std::vector<std::string> a = args;
        a.insert(a.end(), {"--png", File});
        if (Legend)
            a.push_back("--legend");
        const auto r = RunCli(a);
        ASSERT_EQ(r.Status, 0) << r.Err;
    };
    run(plain, false);
    run(legend, true);
    const QImage a = Picture(plain), b = Picture(legend);
    // The legend changes one corner's box and nothing else; its swatches have the clusters'
    // colours.
    QRect changed;
    // Uniting one-pixel rectangles grows changed to the bounding box of the differing pixels.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                changed |= QRect(x, y, 1, 1);
    ASSERT_FALSE(changed.isEmpty());
    EXPECT_LT(changed.width(), a.width() / 2);
    EXPECT_LT(changed.height(), a.height() / 2);
    TChart chart(nullptr);
    // Set before a colour is asked for, so that the expected colours come from the palette of the
    // pictures.
    chart.SetColorPaletteIndex(4);
    for (int i = 0; i < 3; ++i)
        EXPECT_GT(CountColour(b.copy(changed), ToRgb(chart.ClusterColor(i))), 20) << i;
}

TEST_F(ClusterPicture, UnwritablePictureSaysWhy)
{
    struct Case {
        std::string File;
        const char* Reason;
    };
    const std::vector<Case> cases = {
        {Path("no/such/dir/out.png"), "No such file or directory"},
        {Dir.path().toStdString(), "Filename refers to a directory"},
    };
    for (const auto& c : cases) {
        const auto r = RunCli({"--iris", "0", "--seed", "1", "--png", c.File});
        EXPECT_EQ(r.Status, 2);
        EXPECT_TRUE(r.Out.empty());
        EXPECT_NE(r.Err.find("cannot write the picture to '" + c.File + "': " + c.Reason),
                  std::string::npos)
            << r.Err;
        EXPECT_EQ(Lines(r.Err).size(), 1u) << r.Err;
    }
}

TEST_F(ClusterPicture, FillClustersTintsEachHullWithItsColour)
{
    // Two squares of side 4, each with a middle point; the wide gap between them makes two
    // clusters the natural cut, and each hull has a large face to tint.
    const std::string in = WriteFile("squares.csv", "0,0\n4,0\n0,4\n4,4\n2,2\n"
                                                    "10,10\n14,10\n10,14\n14,14\n12,12\n");
    const std::string plain = Path("plain.png"), filled = Path("filled.png");
    const std::vector<std::string> args = {in, "--method", "hierarchical", "--clusters", "2"};
    auto with = [&](std::vector<std::string> Extra) {
        auto a = args;
        a.insert(a.end(), Extra.begin(), Extra.end());
        return RunCli(a);
    };
    ASSERT_EQ(with({"--png", plain}).Status, 0);
    const auto r = with({"--png", filled, "--fill", "clusters"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    EXPECT_TRUE(r.Err.empty()) << r.Err;
    const QImage a = Picture(plain), b = Picture(filled);
    ASSERT_EQ(a.size(), b.size());

    TChart chart(nullptr);
    chart.SetColorPaletteIndex(4); // the front-end's palette
    const QRgb first = ToRgb(chart.PaletteColor(0)), second = ToRgb(chart.PaletteColor(1));
    int tintFirst = 0, tintSecond = 0, changed = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            // Pixels equal in both pictures cannot show the fill, so only the differing ones are
            // classified.
            if (a.pixel(x, y) == b.pixel(x, y))
                continue;
            ++changed;
            // The tool's own fill is white over the white chart.
            tintFirst += IsTintOf(b.pixel(x, y), first);
            tintSecond += IsTintOf(b.pixel(x, y), second);
        }
    EXPECT_GT(changed, 1000);
    EXPECT_GT(tintFirst, 500);
    EXPECT_GT(tintSecond, 500);
}

TEST_F(ClusterPicture, UnplacedPointsAreGrey)
{
    // Rows 0 to 2 make a QT cluster; row 3 is far from everything and stays unplaced.
    const std::string in = WriteFile("qt.csv", "0,0\n0.5,0\n0,0.5\n10,10\n");
    const std::string qt = Path("qt.png"), km = Path("km.png");
    ASSERT_EQ(RunCli({in, "--method", "qt", "--png", qt}).Status, 0);
    // k-means places each point, so the grey in its picture is only the chance level that the QT
    // picture must exceed.
    ASSERT_EQ(RunCli({in, "--seed", "1", "--clusters", "2", "--png", km}).Status, 0);
    const QRgb grey = ToRgb(UnplacedPointColor);
    // Smoothed edges elsewhere may hit the grey by chance; a point's face is a block of it.
    EXPECT_GT(CountColour(Picture(qt), grey), CountColour(Picture(km), grey) + 30);
}

} // namespace
