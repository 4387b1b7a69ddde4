/*
 * Copies the iris flowers or fresh random draws into the column vectors of a TPointTable, leaving
 * Z empty for two columns.
 */
#include "cli/VornDataSets.h"

#include "data/VornDataSets.h"

namespace vorn {

TPointTable IrisPoints(int Mapping, bool ThreeD)
{
    const TIrisMapping m = IrisMapping(Mapping);
    TPointTable t;
    t.Columns = ThreeD ? 3 : 2;
    for (const TIrisFlower& f : IrisFlowers()) {
        t.X.push_back(f.Measures[m.X]);
        t.Y.push_back(f.Measures[m.Y]);
        if (ThreeD)
            t.Z.push_back(f.Measures[m.Z]);
    }
    return t;
}

TPointTable RandomPoints(int N, bool ThreeD)
{
    TPointTable t;
    t.Columns = ThreeD ? 3 : 2;
    // Both callbacks are passed though one drops its values: DrawRandomClouds makes no draws for
    // an empty callback, which would leave the generator elsewhere.
    DrawRandomClouds(
        N,
        [&](double X, double Y) {
            if (!ThreeD) {
                t.X.push_back(X);
                t.Y.push_back(Y);
            }
        },
        [&](double X, double Y, double Z) {
            if (ThreeD) {
                t.X.push_back(X);
                t.Y.push_back(Y);
                t.Z.push_back(Z);
            }
        });
    return t;
}

} // namespace vorn
