// The points the batch front-end clusters, and the CSV reader that delivers them.
//
// The reader takes text with fields separated by commas or by semicolons (the separator of the
// first line holds for the whole file), lines ending in LF, CR LF or CR, blank lines skipped,
// fields optionally in double quotes ("" inside stands for one quote). Numbers have "." as
// decimal separator; in a file separated by semicolons a decimal comma is read too ("1,5"), and
// with TCsvSettings::DecimalComma it is the only one. The first line is a header when none of
// its fields reads as a number in either convention. The chosen columns of every data row must
// be finite numbers (a value too small for a double reads as 0); other columns may hold anything.
// Every row has the field count of the first line. Each error raises Exception with a message
// that begins with the source name and, where one is to blame, the line.
#pragma once

#include <istream>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

struct TPointTable {
    int Columns = 2;                // 2 or 3
    std::vector<double> X, Y, Z;    // Z empty for two columns
    std::vector<std::string> Names; // header names of the columns; empty without a header
    int Count() const { return static_cast<int>(X.size()); }
};

struct TCsvSettings {
    // The 2 or 3 columns to read, each a 1-based column number or a header name. Empty: the
    // file must have 2 or 3 columns, all read.
    std::vector<std::string> Columns;
    // Fields separated by ";" and "," as the only decimal separator.
    bool DecimalComma = false;
};

// Receives what the reader finds, in order: Layout once before any row, then Row per data row.
class TCsvRowSink {
public:
    virtual ~TCsvRowSink() = default;
    // Columns (2 or 3) values per row; Names holds their header names, empty without a header.
    virtual void Layout(int Columns, const std::vector<std::string>& Names) = 0;
    // The row's values of the chosen columns, in the order they were chosen.
    virtual void Row(const double* Values) = 0;
};

// Reads the whole text into Sink; returns the number of data rows. An input without data
// rows is an error.
int ReadCsvRows(std::istream& In, const std::string& SourceName, const TCsvSettings& Settings,
                TCsvRowSink& Sink);

// The same, collected into a table.
TPointTable ReadPointsCsv(std::istream& In, const std::string& SourceName,
                          const TCsvSettings& Settings = {});

// Text as a finite double with "." as decimal separator (optional sign, no blanks, no words
// such as "inf"); a value too small for a double reads as 0. False when it is no such number.
bool ParseFiniteDouble(std::string_view Text, double& Value);

} // namespace vorn
