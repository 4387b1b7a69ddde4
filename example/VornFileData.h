// A table the user opened in the window: the columns chosen in the import dialog, read whole
// through the shared reader before anything in the window changes, so a file that cannot be
// read leaves the window as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "reader/VornCsvReader.h"

namespace vorn {

// What the import dialog chose for one file; kept per file name between runs.
struct TImportChoices {
    // Separator, decimal comma, header rule, the two or three columns (by name, or by number
    // from 1 without a header) and SkipMissing.
    TCsvOptions Options;
    bool Standardize = false;
};

struct TFileData {
    std::string Path;
    std::string Name; // the file name shown in the data set list and the title
    TImportChoices Choices;
    std::vector<std::string> ColumnNames; // X, Y and, in 3D, Z
    bool Is3D() const { return ColumnNames.size() == 3; }
    int Columns() const { return static_cast<int>(ColumnNames.size()); }
    // The chosen columns as read, Columns() values per row.
    std::vector<double> Input;
    // The coordinates shown: Input, or Input standardized column by column.
    std::vector<double> Points;
    // Each row's number among the data rows of the file, from 0.
    std::vector<std::int64_t> InputRows;
    std::int64_t Skipped = 0;
    std::vector<std::string> Notes;
    std::int64_t Rows() const { return static_cast<std::int64_t>(InputRows.size()); }
};

// Bytes read so far of the whole; false cancels the read (ECsvCancelled).
using TReadProgress = std::function<bool(std::uint64_t Done, std::uint64_t Total)>;

// Reads the file with the choices; raises Exception with the reader's message (file, line,
// field) when it cannot, ECsvCancelled when Progress said stop.
TFileData ReadFileData(const std::string& Path, const TImportChoices& Choices,
                       const TReadProgress& Progress = {});

// Each column of Values (Columns per row) shifted to mean 0 and divided by its standard
// deviation over all rows, as the batch front-end's --standardize does.
void StandardizeColumns(std::vector<double>& Values, int Columns,
                        const std::vector<std::string>& Names);

// "1 row", "2 rows".
std::string RowsText(std::int64_t Count);

// The file name without its folder, for the list, the title and messages.
std::string FileDisplayName(const std::string& Path);

} // namespace vorn
