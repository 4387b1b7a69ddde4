// Points from a NumPy array of 2 or 3 columns, float64 or float32, in whatever order and
// strides it has (an unpickled part need not even be aligned): read in place into a point
// array provider, a value that is not finite refused by its row in the whole data set.
#pragma once

#include <pybind11/numpy.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "engine/VornPointArrayProvider.h"

namespace vorn {

namespace pypoints {

// First is the row number of the array's first row in the whole data set.
template <class T>
void ReadRows(const pybind11::array& A, std::int64_t First, TPointArrayProvider& Provider)
{
    const auto n = static_cast<std::size_t>(A.shape(0));
    const auto columns = static_cast<std::size_t>(A.shape(1));
    const pybind11::ssize_t rowStride = A.strides(0), columnStride = A.strides(1);
    const char* base = static_cast<const char*>(A.data());
    Provider.BeginPoints(columns == 3, n);
    for (std::size_t i = 0; i < n; ++i) {
        const char* row = base + static_cast<pybind11::ssize_t>(i) * rowStride;
        double v[3] = {0, 0, 0};
        for (std::size_t c = 0; c < columns; ++c) {
            T value;
            std::memcpy(&value, row + static_cast<pybind11::ssize_t>(c) * columnStride,
                        sizeof value);
            v[c] = static_cast<double>(value);
            if (!std::isfinite(v[c]))
                throw pybind11::value_error(
                    "X holds " + std::string(std::isnan(v[c]) ? "NaN" : "infinity") + " at row " +
                    std::to_string(First + static_cast<std::int64_t>(i)) + ", column " +
                    std::to_string(c) + ": every value must be finite");
        }
        Provider.AddPoint(v[0], v[1], v[2]);
    }
}

} // namespace pypoints

// The array's rows into the provider by its element type; shape and count are the caller's
// to check.
inline void ReadPointRows(const pybind11::array& A, std::int64_t First,
                          TPointArrayProvider& Provider)
{
    if (A.dtype().is(pybind11::dtype::of<double>()))
        pypoints::ReadRows<double>(A, First, Provider);
    else if (A.dtype().is(pybind11::dtype::of<float>()))
        pypoints::ReadRows<float>(A, First, Provider);
    else
        throw pybind11::value_error("X must hold float64 or float32 values");
}

} // namespace vorn
