// The import dialog: what the reader finds in the first lines of a file, shown as a table, with
// the separator, decimal comma, header, the columns for X, Y and Z, standardizing and the rows
// with missing values to choose before the data goes in.
#pragma once

#include <QDialog>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "example/VornFileData.h"

namespace Ui {
class TImportDialog;
}

namespace vorn {

class TImportDialog : public QDialog {
public:
    // Reads the first lines of Path with the remembered choices, or as detected. Raises
    // Exception (the reader's message) when the file cannot be read as a table of two or more
    // columns of numbers.
    TImportDialog(const std::string& Path, const std::optional<TImportChoices>& Remembered,
                  QWidget* Parent = nullptr);
    ~TImportDialog() override;

    TImportChoices Choices() const;
    // Files up to this size are read through once whenever the choices change, to count the
    // rows and the missing values; larger ones are counted as they are read.
    static constexpr std::uint64_t CountLimit = 64u << 20;

    // The rows the choices read and those with a missing value, when counted.
    std::int64_t CountedRows() const { return FRows; }
    std::int64_t CountedMissing() const { return FMissing; }

private:
    // Reads the sample again with the choices the controls show and fills the preview, the
    // column lists and the counts.
    void Inspect(const TCsvOptions& Options, bool Detect);
    void Count();
    TCsvOptions ControlOptions() const;
    void ChoiceChanged(bool Layout);

    std::unique_ptr<Ui::TImportDialog> ui;
    std::string FPath;
    bool FHasHeader = false;
    std::int64_t FRows = -1;
    std::int64_t FMissing = -1;
    std::uint64_t FSize = 0;
    bool FFilling = false;
};

} // namespace vorn
