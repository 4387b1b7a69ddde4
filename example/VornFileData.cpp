/*
 * Reads a table file into memory through the CSV reader and can standardize its columns.
 * ReadFileData opens and measures the file, takes the two or three columns the reader chose and
 * has each row appended to the result by a sink. Input keeps the values as read, and a copy in
 * Points is what gets standardized. Failures leave as exceptions, so a caller gets a full result
 * or none.
 */
#include "example/VornFileData.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/core/SysUtils.h"

namespace vorn {

namespace {

struct TFileCloser {
    void operator()(std::FILE* F) const { std::fclose(F); }
};

// Collects the chosen columns of every row.
class TFileSink : public TCsvRowSink {
public:
    explicit TFileSink(TFileData& Data) : FData(Data) {}
    void Layout(int Columns, const std::vector<std::string>& Names) override
    {
        // Row receives a bare pointer without a length, so the width must be known from Layout
        // before the first row arrives.
        FColumns = Columns;
        (void)Names;
    }
    void Row(const double* Values, std::int64_t InputRow) override
    {
        FData.Input.insert(FData.Input.end(), Values, Values + FColumns);
        FData.InputRows.push_back(InputRow);
    }

private:
    TFileData& FData;
    int FColumns = 0;
};

} // namespace

std::string RowsText(std::int64_t Count)
{
    return std::to_string(Count) + (Count == 1 ? " row" : " rows");
}

std::string FileDisplayName(const std::string& Path)
{
    // "data/a.csv" gives "a.csv"; a path without a slash is returned whole.
    const std::size_t slash = Path.find_last_of('/');
    return slash == std::string::npos ? Path : Path.substr(slash + 1);
}

TFileData ReadFileData(const std::string& Path, const TImportChoices& Choices,
                       const TReadProgress& Progress)
{
    const std::unique_ptr<std::FILE, TFileCloser> file(std::fopen(Path.c_str(), "rb"));
    if (!file)
        throw Exception(Path + ": " + std::strerror(errno));
    // Stays 0 when the file cannot be measured by seeking; Progress then gets 0 as the total.
    std::uint64_t total = 0;
    if (std::fseek(file.get(), 0, SEEK_END) == 0) {
        const long size = std::ftell(file.get());
        total = size > 0 ? static_cast<std::uint64_t>(size) : 0;
        // Measuring left the position at the end; without this the reader would start there.
        std::rewind(file.get());
    }
    TCsvFileSource source(file.get());
    TCsvOptions options = Choices.Options;
    options.MinColumns = 2;
    options.MaxColumns = 3;
    std::function<bool(std::uint64_t)> progress;
    if (Progress)
        progress = [&](std::uint64_t Done) { return Progress(Done, total); };
    TCsvReader reader(source, Path, options, progress);

    TFileData data;
    data.Path = Path;
    data.Name = FileDisplayName(Path);
    data.Choices = Choices;
    const std::vector<int> chosen = reader.ChosenColumns();
    for (const int c : chosen) {
        const std::string& name = reader.Columns()[static_cast<std::size_t>(c)].Name;
        data.ColumnNames.push_back(name.empty() ? "Column " + std::to_string(c + 1) : name);
    }
    if (total > 0) {
        // A guess from the first lines, so that a large file grows its arrays rarely.
        const std::size_t guess = std::min<std::uint64_t>(total / 8, 50'000'000);
        // Allows one row per 32 bytes: a file of 8,000,000 bytes gives a guess of 1,000,000 and
        // room for 250,000 rows. The unused part is given back after the read.
        data.InputRows.reserve(guess / 4);
    }
    TFileSink sink(data);
    const TCsvReadResult result = reader.Read(sink);
    data.Skipped = result.Skipped;
    data.Notes = reader.Notes();
    data.Input.shrink_to_fit();
    data.InputRows.shrink_to_fit();
    data.Points = data.Input;
    if (Choices.Standardize)
        StandardizeColumns(data.Points, data.Columns(), data.ColumnNames);
    return data;
}

void StandardizeColumns(std::vector<double>& Values, int Columns,
                        const std::vector<std::string>& Names)
{
    const std::size_t n = Columns > 0 ? Values.size() / static_cast<std::size_t>(Columns) : 0;
    if (n == 0)
        return;
    for (int axis = 0; axis < Columns; ++axis) {
        auto value = [&](std::size_t I) -> double& {
            return Values[I * static_cast<std::size_t>(Columns) + static_cast<std::size_t>(axis)];
        };
        double largest = 0;
        for (std::size_t i = 0; i < n; ++i)
            largest = std::max(largest, std::fabs(value(i)));
        if (!std::isfinite(largest))
            throw Exception("The values of column " + Names[static_cast<std::size_t>(axis)] +
                            " are not all finite");
        // A column of zeros is already in its final form, and zero has no usable exponent for the
        // scaling below.
        if (largest == 0)
            continue;
        // Sums of the values scaled by a power of two near the largest: no bit of an ordinary
        // column changes, and very small or large columns neither underflow nor overflow.
        const int exponent = std::ilogb(largest);
        double sum = 0;
        for (std::size_t i = 0; i < n; ++i)
            sum += std::ldexp(value(i), -exponent);
        // Mean and deviation are both in scaled units, so the scale cancels in the division. For 2
        // and 4 the exponent is 2, the scaled values are 0.5 and 1, the mean 0.75 and the
        // deviation 0.25, which gives -1 and 1.
        const double mean = sum / static_cast<double>(n);
        double squares = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const double d = std::ldexp(value(i), -exponent) - mean;
            squares += d * d;
        }
        // Divides by n, not n - 1: the deviation is that of the whole population.
        const double deviation = std::sqrt(squares / static_cast<double>(n));
        // A deviation of 0, as for a single row, writes zeros instead of dividing by zero.
        for (std::size_t i = 0; i < n; ++i)
            value(i) = deviation > 0 ? (std::ldexp(value(i), -exponent) - mean) / deviation : 0.0;
    }
}

} // namespace vorn
