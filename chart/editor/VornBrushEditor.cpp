/*
 * Runs a modal dialog that writes each choice straight into the caller's brush instead of
 * collecting the edits for Ok. The constructor first copies the brush into FSaved, then builds the
 * controls, fills them from the live brush and only afterwards attaches the handlers that write to
 * it. Ok just closes the window, while reject copies FSaved back before closing. The dialog holds
 * the brush by reference, so the brush must outlive it.
 */
#include "chart/editor/VornBrushEditor.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "chart/canvas/VornCanvas.h"
#include "chart/editor/VornColorButton.h"
#include "platform/widgets/VornControls.h"

namespace vorn {

namespace {

// In TBrushStyle order.
const char* const BrushStyleLabels[] = {"Solid",    "Clear",         "Horizontal",
                                        "Vertical", "Diagonal",      "Back Diagonal",
                                        "Cross",    "Diagonal Cross"};

} // namespace

TBrushEditor::TBrushEditor(QWidget* Owner, TChartBrush& Brush)
    : QDialog(Owner), FBrush(Brush), FSaved(std::make_unique<TChartBrush>())
{
    setWindowTitle(QStringLiteral("Pattern Editor"));
    FSaved->Assign(Brush);

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    BColor = new TColorButton(QStringLiteral("&Color..."), this);
    BColor->setObjectName(QStringLiteral("BColor"));
    BBackColor = new TColorButton(QStringLiteral("&Back Color..."), this);
    BBackColor->setObjectName(QStringLiteral("BBackColor"));
    auto* label = new QLabel(QStringLiteral("&Style:"), this);
    LBStyle = new QListWidget(this);
    LBStyle->setObjectName(QStringLiteral("LBStyle"));
    // The row number is later cast straight to TBrushStyle, so a label's position is its meaning:
    // picking "Vertical", row 3, stores the style whose value is 3.
    for (const char* s : BrushStyleLabels)
        LBStyle->addItem(QString::fromLatin1(s));
    SetFocusControl(label, LBStyle);
    grid->addWidget(label, 0, 0);
    grid->addWidget(LBStyle, 1, 0, 3, 1);
    grid->addWidget(BColor, 1, 1);
    grid->addWidget(BBackColor, 2, 1);
    layout->addLayout(grid);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Filling the controls before the handlers exist keeps the initial row selection from being
    // written back to the brush.
    Load();
    BColor->OnColorChange = [this](TColor c) { FBrush.SetColor(c); };
    BBackColor->OnColorChange = [this](TColor c) { FBrush.SetBackColor(c); };
    OnClick(LBStyle, this, [this] {
        const int row = LBStyle->currentRow();
        // currentRow is -1 when no row is current, which matches no style, so the brush is then
        // left alone.
        if (row >= 0)
            FBrush.SetStyle(static_cast<TBrushStyle>(row));
    });
}

// Defined here because FSaved's deleter needs the complete TChartBrush, which the header only
// forward-declares.
TBrushEditor::~TBrushEditor() = default;

void TBrushEditor::Load()
{
    BColor->SetColor(FBrush.Color());
    BBackColor->SetColor(FBrush.BackColor());
    LBStyle->setCurrentRow(static_cast<int>(FBrush.Style()));
}

// Escape and the window's close button also end up here in QDialog, so they undo the edits just as
// Cancel does.
void TBrushEditor::reject()
{
    Guarded(this, [this] { FBrush.Assign(*FSaved); });
    QDialog::reject();
}

bool EditChartBrush(QWidget* Owner, TChartBrush& Brush)
{
    TBrushEditor editor(Owner, Brush);
    return editor.exec() == QDialog::Accepted;
}

} // namespace vorn
