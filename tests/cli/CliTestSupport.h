// Helpers of the front-end tests: in-process runs, temporary files, JSON and line access.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/VornClusterRun.h"

namespace vorn::clitest {

// Runs the front-end inside the test process by handing ClusterMain string streams, and gives back
// its exit status and both outputs as a TRun. CliFixture supplies a temporary directory for a
// test's input and picture files. The remaining helpers take a report apart: Lines splits text,
// ParseJson reads a JSON report, and AllLeaves walks its cluster tree down to the data points.
struct TRun {
    int Status = -1;
    std::string Out, Err;
};

// One in-process run of the front-end with Input as standard input.
inline TRun RunCli(const std::vector<std::string>& Args, const std::string& Input = {})
{
    std::istringstream in(Input);
    std::ostringstream out, err;
    TRun r;
    r.Status = ClusterMain(Args, in, out, err);
    r.Out = out.str();
    r.Err = err.str();
    return r;
}

class CliFixture : public ::testing::Test {
protected:
    // Removed with its contents when the fixture is destroyed, so paths from Path and WriteFile
    // hold only within one test.
    QTemporaryDir Dir;
    std::string Path(const char* Name) const
    {
        return Dir.filePath(QString::fromLatin1(Name)).toStdString();
    }
    std::string WriteFile(const char* Name, const std::string& Text) const
    {
        // Binary mode keeps "\r" and "\r\n" as given, which the line-end cases need. The unnamed
        // stream closes at the end of its statement, so the file is complete before its path is
        // returned; reusing a name replaces the old contents.
        const std::string path = Path(Name);
        std::ofstream(path, std::ios::binary) << Text;
        return path;
    }
};

inline std::vector<std::string> Lines(const std::string& Text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < Text.size()) {
        // A final newline adds no empty line: "a\nb\n" gives two lines, and empty text gives none.
        const auto nl = Text.find('\n', start);
        lines.push_back(Text.substr(start, nl - start));
        if (nl == std::string::npos)
            break;
        start = nl + 1;
    }
    return lines;
}

inline QJsonObject ParseJson(const std::string& Text)
{
    QJsonParseError error;
    const auto doc = QJsonDocument::fromJson(QByteArray::fromStdString(Text), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n"
                                                     << Text;
    return doc.object();
}

// Every leaf under a node: (index, centre).
inline void CollectLeaves(const QJsonObject& Node, std::vector<std::pair<int, QJsonArray>>& Leaves)
{
    const auto children = Node["children"].toArray();
    if (children.isEmpty())
        Leaves.emplace_back(Node["index"].toInt(), Node["center"].toArray());
    for (const auto& c : children)
        CollectLeaves(c.toObject(), Leaves);
}

inline std::vector<std::pair<int, QJsonArray>> AllLeaves(const QJsonObject& Json)
{
    std::vector<std::pair<int, QJsonArray>> leaves;
    for (const auto& c : Json["clusters"].toArray())
        CollectLeaves(c.toObject(), leaves);
    return leaves;
}

// Two groups far apart: rows 0, 2, 4 near the origin, rows 1, 3 near (100, 100).
inline const std::string TwoGroups = "x,y\n0,0\n100,100\n1,0\n101,100\n0,1\n";

} // namespace vorn::clitest
