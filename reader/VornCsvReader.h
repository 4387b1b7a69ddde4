// The reader of tables as R, pandas, numpy and spreadsheets write them, shared by the batch
// front-end and the window's import. It streams: a text of any length is read record by record
// and each row's chosen values go to a sink, so nothing but a small sample of the text is held.
//
// On construction it reads a sample (the first lines) and finds the layout there:
// - the separator: ';' when the first line has one and the lines agree on it, else a tab, a
//   comma, or runs of blanks, whichever splits the lines into the same number of fields (two or
//   more); or as forced;
// - the decimal separator: "." ; in a file separated by semicolons "1,5" too; with DecimalComma
//   only ",";
// - the header: a first line none of whose fields is a number, or that plainly names columns
//   although it holds numbers (the column numbers 0, 1, 2 … a data frame of an array carries;
//   whole numbers such as years above columns of decimals; a name above a column of numbers),
//   also after numpy's "# "; or as forced;
// - row names: a first column with an empty header name, a header one field short (R's plain
//   text tables), or, without a header, a first column counting the rows 0, 1, 2 … or 1, 2, 3 …
//   beside two or more other columns of numbers. Row names are never read as coordinates unless
//   chosen by name or number.
// Every rule that drops or sets aside a line or a column leaves a note for standard error.
// Missing values (empty, NA, NaN) in a chosen column are an error naming the line and the field,
// or with SkipMissing leave their rows out; rows keep their numbers in the input either way.
// Every error raises Exception with a message that begins with the source name and, where one
// is to blame, the line.
#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "reader/VornCsvFields.h"
#include "reader/VornCsvRecords.h"
#include "reader/VornCsvSource.h"

namespace vorn {

enum class TCsvHeaderRule { Auto, Yes, No };

struct TCsvOptions {
    // Unset: detected from the first lines.
    bool SeparatorGiven = false;
    TCsvSeparator Separator = TCsvSeparator::Comma;
    TCsvHeaderRule Header = TCsvHeaderRule::Auto;
    // "," as the only decimal separator; without a separator given, fields are separated by ";".
    bool DecimalComma = false;
    // The columns to read, each a header name or a column number from 1 (a name wins when a
    // header name looks like a number). Empty: every column of numbers but the row names.
    std::vector<std::string> Columns;
    // How many columns a reading needs; outside it the choice is refused with a message.
    int MinColumns = 1;
    int MaxColumns = INT_MAX;
    // Rows with a missing value in a chosen column are left out instead of refused.
    bool SkipMissing = false;
};

enum class TCsvColumnKind { Number, Text, RowNames };

struct TCsvColumn {
    std::string Name; // the header name; empty without a header
    TCsvColumnKind Kind = TCsvColumnKind::Number;
};

// The layout found (or forced) in the first lines.
struct TCsvLayout {
    TCsvSeparator Separator = TCsvSeparator::Comma;
    TCsvDecimal Decimal = TCsvDecimal::Point;
    // A decimal comma was seen in the first lines, or is forced.
    bool DecimalComma = false;
    bool Header = false;
    int RowNameColumn = -1; // position from 0, or -1
    int Fields = 0;         // fields per data row
};

// Receives what the reader finds, in order: Layout once before the first row, then Row per
// data row (a text without rows gets no Layout).
class TCsvRowSink {
public:
    virtual ~TCsvRowSink() = default;
    // Columns values per row; Names holds their header names, empty without a header.
    virtual void Layout(int Columns, const std::vector<std::string>& Names) = 0;
    // The row's values of the chosen columns in the order they were chosen, and the row's
    // number among the data rows of the input, from 0 (a left-out row keeps its number).
    virtual void Row(const double* Values, std::int64_t InputRow) = 0;
    // Right after Layout, where the source tells its size: about how many records the whole
    // input holds, from the sample's share of it (the header and left-out rows counted, a
    // little to spare), so that a sink may take its room at once instead of growing.
    virtual void ExpectRows(std::int64_t Rows) { (void)Rows; }
};

struct TCsvReadResult {
    std::int64_t Rows = 0;    // rows delivered
    std::int64_t Skipped = 0; // rows left out for a missing value
};

class TCsvReader {
public:
    // Reads the sample and finds the layout; raises Exception when the text cannot be a table
    // at all. Progress, if given, hears the bytes read so far after each buffer and returns
    // false to cancel (ECsvCancelled).
    TCsvReader(TCsvSource& Source, std::string SourceName, TCsvOptions Options,
               std::function<bool(std::uint64_t)> Progress = {});
    ~TCsvReader();
    TCsvReader(const TCsvReader&) = delete;
    TCsvReader& operator=(const TCsvReader&) = delete;

    const TCsvLayout& Layout() const { return FLayout; }
    // Every column of the data rows, with its name and what the first lines hold in it.
    const std::vector<TCsvColumn>& Columns() const { return FColumns; }
    // The first data rows as text, for a preview.
    const std::vector<std::vector<std::string>>& PreviewRows() const { return FPreview; }
    // The positions (from 0) of the columns the options choose; raises Exception naming the
    // column that does not exist or a count outside MinColumns … MaxColumns.
    std::vector<int> ChosenColumns() const;
    // Lines for standard error, without the program's name: what was taken as a header or as
    // row names, what was left out. Read adds its own.
    const std::vector<std::string>& Notes() const { return FNotes; }

    // Reads every row into Sink; only once. An input without data rows is an error.
    TCsvReadResult Read(TCsvRowSink& Sink);

private:
    void TakeSample();
    void FindLayout();
    // About how many records the input holds (see TCsvRowSink::ExpectRows); −1 unknown.
    std::int64_t ExpectedRecords() const;
    [[noreturn]] void Fail(std::int64_t Line, const std::string& What) const;

    TCsvSource& FSource;
    std::string FSourceName;
    TCsvOptions FOptions;
    std::function<bool(std::uint64_t)> FProgress;
    std::string FSample;
    bool FSampleIsAll = false;         // the sample holds the whole text
    std::int64_t FRemainingBytes = -1; // what the source still held after the sample
    TCsvLayout FLayout;
    std::int64_t FFieldsLine = 1; // the line whose field count the rows must have
    std::vector<TCsvColumn> FColumns;
    std::vector<std::vector<std::string>> FPreview;
    std::vector<std::string> FNotes;
    bool FRead = false;
};

} // namespace vorn
