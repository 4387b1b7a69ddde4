#include "cli/VornDataSets.h"

#include <QFile>

#include <sstream>
#include <string_view>

#include "chart/panel/VornExtractField.h"
#include "platform/core/SysUtils.h"
#include "platform/core/System.h"

// The iris data is compiled into the static library; its resource must be registered by name.
static void InitIrisResource()
{
    Q_INIT_RESOURCE(vorncluster);
}

namespace vorn {

namespace {

// Column numbers (from 1) of X, Y and Z for each mapping.
constexpr int IrisColumns[5][3] = {{1, 2, 3}, {2, 3, 4}, {3, 4, 1}, {4, 1, 2}, {1, 3, 4}};

} // namespace

TPointTable IrisPointsFrom(const std::string& Lines, int Mapping, bool ThreeD)
{
    const int* cols = IrisColumns[(Mapping >= 0 && Mapping <= 3) ? Mapping : 4];
    TPointTable t;
    t.Columns = ThreeD ? 3 : 2;
    std::istringstream in(Lines);
    std::string line;
    int lineNo = 0;
    // The fields are split as the example window splits its memo lines.
    FieldSeparator() = std::string(1, ',');
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        double v[4];
        for (int k = 0; k < 4; ++k)
            if (!ParseFiniteDouble(ExtractField(line, k + 1), v[k]))
                throw Exception("iris data, line " + std::to_string(lineNo) + ": field " +
                                std::to_string(k + 1) + " is not a number");
        t.X.push_back(v[cols[0] - 1]);
        t.Y.push_back(v[cols[1] - 1]);
        if (ThreeD)
            t.Z.push_back(v[cols[2] - 1]);
    }
    return t;
}

TPointTable IrisPoints(int Mapping, bool ThreeD)
{
    static const bool registered = (InitIrisResource(), true);
    (void)registered;
    QFile f(QStringLiteral(":/vorncluster/iris.data"));
    if (!f.open(QIODevice::ReadOnly))
        throw Exception("the built-in iris data is missing");
    const QByteArray bytes = f.readAll();
    return IrisPointsFrom(bytes.toStdString(), Mapping, ThreeD);
}

TPointTable RandomPoints(int N, bool ThreeD)
{
    // r × 0.005 formed in extended precision, stored as a double.
    auto coord = [] {
        return static_cast<double>(static_cast<long double>(Random(1000)) * 0.005L);
    };
    TPointTable flat, deep;
    flat.Columns = 2;
    deep.Columns = 3;
    for (int i = 0; i < N; ++i) {
        const double x = coord();
        const double y = coord();
        flat.X.push_back(x);
        flat.Y.push_back(y);
    }
    for (int i = 0; i < N; ++i) {
        const double x = coord();
        const double y = coord();
        const double z = coord();
        deep.X.push_back(x);
        deep.Y.push_back(y);
        deep.Z.push_back(z);
    }
    return ThreeD ? deep : flat;
}

} // namespace vorn
