/*
 * Builds a dialog whose controls mirror one series pointer and write each change to it
 * immediately. The constructor creates the widgets, then Load copies the pointer into them, then
 * Wire connects the handlers; this order keeps loading from writing back. EnableControls follows
 * the check boxes and runs after loading and after clicks that can affect it. There is no undo for
 * the pointer as a whole, though the border button opens a pen dialog with its own Cancel. The
 * pointer is held by reference and must outlive the editor.
 */
#include "chart/editor/VornPointerEditor.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include "chart/editor/VornBrushEditor.h"
#include "chart/editor/VornColorButton.h"
#include "chart/editor/VornPenEditor.h"
#include "chart/series/VornPointer.h"
#include "platform/widgets/VornControls.h"

namespace vorn {

namespace {

// The range is set before a value is loaded, so QSpinBox clamps whatever Load puts in: with a
// range of 0 to 99, a size of 120 shows as 99 while the pointer keeps 120.
QSpinBox* NewSpin(QWidget* Parent, const char* Name, int Min, int Max)
{
    auto* s = new QSpinBox(Parent);
    s->setObjectName(QString::fromLatin1(Name));
    s->setRange(Min, Max);
    return s;
}

QCheckBox* NewCheck(QWidget* Parent, const char* Name, const char* Caption)
{
    auto* c = new QCheckBox(QString::fromUtf8(Caption), Parent);
    c->setObjectName(QString::fromLatin1(Name));
    return c;
}

// Control must already exist when its label is made, which is why the fields are created before
// the grid is filled.
QLabel* NewLabel(QWidget* Parent, const char* Caption, QWidget* Control)
{
    auto* l = new QLabel(QString::fromUtf8(Caption), Parent);
    SetFocusControl(l, Control);
    return l;
}

} // namespace

TSeriesPointerEditor::TSeriesPointerEditor(QWidget* Owner, TSeriesPointer& Pointer)
    : QDialog(Owner), FPointer(Pointer)
{
    setObjectName(QStringLiteral("TSeriesPointerEditor"));
    auto* layout = new QVBoxLayout(this);

    auto* format = new QGroupBox(QStringLiteral("Format"), this);
    auto* grid = new QGridLayout(format);
    CBVisible = NewCheck(format, "CBVisible", "&Visible");
    CBStyle = new TComboFlat(format);
    CBStyle->setObjectName(QStringLiteral("CBStyle"));
    // Load selects an item by the numeric style and Wire casts the index back, so the list must
    // run through the styles without gaps, with psRectangle being 0. Skipping or sorting items
    // would assign the wrong style.
    for (int s = psRectangle; s <= psVisual; ++s)
        CBStyle->addItem(
            QString::fromLatin1(SeriesPointerStyleLabel(static_cast<TSeriesPointerStyle>(s))));
    // Sizes below 1 are refused by the pointer: the boxes cannot offer them.
    SEPointHorizSize = NewSpin(format, "SEPointHorizSize", 1, 999);
    SEPointVertSize = NewSpin(format, "SEPointVertSize", 1, 999);
    CB3DPoint = NewCheck(format, "CB3DPoint", "3&D");
    CBDark3D = NewCheck(format, "CBDark3D", "Dar&k 3D");
    SEDepth = NewSpin(format, "SEDepth", 0, 999);
    SETransparency = NewSpin(format, "SETransparency", 0, 100);
    SETransparency->setSuffix(QStringLiteral(" %"));
    // Only created and placed here: Load and Wire leave this box alone, unlike CBInflate, which is
    // bound to the pointer.
    CBColorEach = NewCheck(format, "CBColorEach", "&Color Each ");
    CBInflate = NewCheck(format, "CBInflate", "Inflate &Margins");
    grid->addWidget(CBVisible, 0, 0);
    grid->addWidget(NewLabel(format, "&Style:", CBStyle), 1, 0);
    grid->addWidget(CBStyle, 1, 1);
    grid->addWidget(NewLabel(format, "&Width:", SEPointHorizSize), 2, 0);
    grid->addWidget(SEPointHorizSize, 2, 1);
    grid->addWidget(NewLabel(format, "&Height:", SEPointVertSize), 3, 0);
    grid->addWidget(SEPointVertSize, 3, 1);
    grid->addWidget(CB3DPoint, 0, 2);
    grid->addWidget(CBDark3D, 1, 2);
    grid->addWidget(NewLabel(format, "D&epth:", SEDepth), 2, 2);
    grid->addWidget(SEDepth, 2, 3);
    grid->addWidget(NewLabel(format, "&Transparency:", SETransparency), 3, 2);
    grid->addWidget(SETransparency, 3, 3);
    grid->addWidget(CBColorEach, 4, 0);
    grid->addWidget(CBInflate, 4, 2);
    layout->addWidget(format);

    auto* fill = new QGroupBox(QStringLiteral("Fill and border"), this);
    auto* fillGrid = new QGridLayout(fill);
    BColor = new TColorButton(QStringLiteral("C&olor..."), fill);
    BColor->setObjectName(QStringLiteral("BColor"));
    BPattern = new QPushButton(QStringLiteral("&Pattern..."), fill);
    BPattern->setObjectName(QStringLiteral("BPattern"));
    BBorder = new TButtonPen(fill);
    BBorder->setObjectName(QStringLiteral("BBorder"));
    BBorder->setText(QStringLiteral("&Border..."));
    CBGradient = NewCheck(fill, "CBGradient", "&Gradient");
    BGradientStart = new TColorButton(QStringLiteral("Sta&rt..."), fill);
    BGradientStart->setObjectName(QStringLiteral("BGradientStart"));
    BGradientEnd = new TColorButton(QStringLiteral("E&nd..."), fill);
    BGradientEnd->setObjectName(QStringLiteral("BGradientEnd"));
    fillGrid->addWidget(BColor, 0, 0);
    fillGrid->addWidget(BPattern, 0, 1);
    fillGrid->addWidget(BBorder, 0, 2);
    fillGrid->addWidget(CBGradient, 1, 0);
    fillGrid->addWidget(BGradientStart, 1, 1);
    fillGrid->addWidget(BGradientEnd, 1, 2);
    layout->addWidget(fill);

    auto* effects = new QGroupBox(QStringLiteral("Effects"), this);
    auto* effectsGrid = new QGridLayout(effects);
    CBShadow = NewCheck(effects, "CBShadow", "S&hadow");
    SEShadowSize = NewSpin(effects, "SEShadowSize", 0, 99);
    CBEmboss = NewCheck(effects, "CBEmboss", "Embo&ss");
    SEEmbossSize = NewSpin(effects, "SEEmbossSize", 0, 99);
    effectsGrid->addWidget(CBShadow, 0, 0);
    effectsGrid->addWidget(NewLabel(effects, "Si&ze:", SEShadowSize), 0, 1);
    effectsGrid->addWidget(SEShadowSize, 0, 2);
    effectsGrid->addWidget(CBEmboss, 1, 0);
    effectsGrid->addWidget(NewLabel(effects, "S&ize:", SEEmbossSize), 1, 1);
    effectsGrid->addWidget(SEEmbossSize, 1, 2);
    layout->addWidget(effects);

    PanelClose = new QFrame(this);
    PanelClose->setObjectName(QStringLiteral("PanelClose"));
    auto* bottom = new QHBoxLayout(PanelClose);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->addStretch(1);
    BClose = new QPushButton(QStringLiteral("Close"), PanelClose);
    BClose->setObjectName(QStringLiteral("BClose"));
    BClose->setDefault(true);
    bottom->addWidget(BClose);
    // Hidden by default, so an editor placed inside another form shows no button of its own;
    // EditPointer turns the panel on.
    PanelClose->hide();
    layout->addWidget(PanelClose);

    // The controls show the pointer before any handler is wired, so loading writes nothing.
    Load();
    // Must run once only, as a second call would connect the click and change handlers again.
    Wire();
}

void TSeriesPointerEditor::Load()
{
    TSeriesPointer& p = FPointer;
    CBVisible->setChecked(p.Visible());
    CBStyle->setCurrentIndex(static_cast<int>(p.Style()));
    SEPointHorizSize->setValue(p.HorizSize());
    SEPointVertSize->setValue(p.VertSize());
    CB3DPoint->setChecked(p.Draw3D());
    CBDark3D->setChecked(p.Dark3D());
    SEDepth->setValue(p.Depth());
    SETransparency->setValue(p.Transparency());
    CBInflate->setChecked(p.InflateMargins());
    BColor->SetColor(p.Brush().Color());
    // The button gets the address of the pointer's own pen and edits it directly, so Wire needs no
    // handler for the border.
    BBorder->LinkPen(&p.Pen());
    // HasGradient is asked first, so Gradient() is not called for a brush that has none. Such a
    // pointer shows an unchecked box, and its two colour buttons keep their initial colours.
    const bool gradient = p.Brush().HasGradient() && p.Gradient().Visible();
    CBGradient->setChecked(gradient);
    if (p.Brush().HasGradient()) {
        BGradientStart->SetColor(p.Gradient().StartColor());
        BGradientEnd->SetColor(p.Gradient().EndColor());
    }
    CBShadow->setChecked(p.Shadow().Visible());
    SEShadowSize->setValue(p.Shadow().Size());
    CBEmboss->setChecked(p.Emboss().Visible());
    SEEmbossSize->setValue(p.Emboss().Size());
    // Comes last because it reads the check boxes set above.
    EnableControls();
}

void TSeriesPointerEditor::Wire()
{
    // The handlers that capture p by reference refer to the pointer itself, not to this local
    // name, so they remain usable after Wire returns.
    TSeriesPointer& p = FPointer;
    OnClick(CBVisible, this, [this, &p] {
        p.SetVisible(CBVisible->isChecked());
        EnableControls();
    });
    OnChange(CBStyle, this, [this, &p] {
        // Without a current item the index is -1, which must not be cast to a style.
        if (CBStyle->currentIndex() >= 0)
            p.SetStyle(static_cast<TSeriesPointerStyle>(CBStyle->currentIndex()));
    });
    OnChange(SEPointHorizSize, this, [this, &p] { p.SetHorizSize(SEPointHorizSize->value()); });
    OnChange(SEPointVertSize, this, [this, &p] { p.SetVertSize(SEPointVertSize->value()); });
    OnClick(CB3DPoint, this, [this, &p] {
        p.SetDraw3D(CB3DPoint->isChecked());
        EnableControls();
    });
    OnClick(CBDark3D, this, [this, &p] { p.SetDark3D(CBDark3D->isChecked()); });
    OnChange(SEDepth, this, [this, &p] { p.SetDepth(SEDepth->value()); });
    OnChange(SETransparency, this, [this, &p] { p.SetTransparency(SETransparency->value()); });
    OnClick(CBInflate, this, [this, &p] { p.SetInflateMargins(CBInflate->isChecked()); });
    BColor->OnColorChange = [&p](TColor c) { p.Brush().SetColor(c); };
    OnClick(BPattern, this, [this, &p] {
        // The brush dialog works on the same brush and may change its colour, so the colour button
        // is read again afterwards, whatever the dialog answered.
        EditChartBrush(this, p.Brush());
        BColor->SetColor(p.Brush().Color());
    });
    OnClick(CBGradient, this, [this, &p] {
        p.Gradient().SetVisible(CBGradient->isChecked());
        // Load skips these colours when the brush has no gradient, so the buttons are filled here,
        // once the gradient has been switched on or off.
        BGradientStart->SetColor(p.Gradient().StartColor());
        BGradientEnd->SetColor(p.Gradient().EndColor());
        EnableControls();
    });
    BGradientStart->OnColorChange = [&p](TColor c) { p.Gradient().SetStartColor(c); };
    BGradientEnd->OnColorChange = [&p](TColor c) { p.Gradient().SetEndColor(c); };
    OnClick(CBShadow, this, [this, &p] {
        p.Shadow().SetVisible(CBShadow->isChecked());
        EnableControls();
    });
    OnChange(SEShadowSize, this, [this, &p] { p.Shadow().SetSize(SEShadowSize->value()); });
    OnClick(CBEmboss, this, [this, &p] {
        p.Emboss().SetVisible(CBEmboss->isChecked());
        EnableControls();
    });
    OnChange(SEEmbossSize, this, [this, &p] { p.Emboss().SetSize(SEEmbossSize->value()); });
    OnClick(BClose, this, [this] { accept(); });
}

// Disabling a control leaves its stored value alone: with 3D unchecked, the Dark 3D box is greyed
// but keeps its tick, and the pointer keeps its setting.
void TSeriesPointerEditor::EnableControls()
{
    CBDark3D->setEnabled(CB3DPoint->isChecked());
    BGradientStart->setEnabled(CBGradient->isChecked());
    BGradientEnd->setEnabled(CBGradient->isChecked());
    SEShadowSize->setEnabled(CBShadow->isChecked());
    SEEmbossSize->setEnabled(CBEmboss->isChecked());
}

bool EditPointer(QWidget* Owner, TSeriesPointer& Pointer)
{
    TSeriesPointerEditor editor(Owner, Pointer);
    editor.setWindowTitle(QStringLiteral("Pointer"));
    // Hiding these boxes and showing the panel changes the space needed, so it is done before
    // adjustSize, and the size is settled before the position is worked out from it.
    editor.CBInflate->hide();
    editor.CBColorEach->hide();
    editor.PanelClose->show();
    editor.adjustSize();
    // Centred on the owner's window, else on the screen.
    const QRect area = Owner ? Owner->window()->frameGeometry()
                             : (QGuiApplication::primaryScreen()
                                    ? QGuiApplication::primaryScreen()->availableGeometry()
                                    : QRect());
    // The rectangle is invalid when there is neither an owner nor a screen; the dialog then stays
    // where the window system puts it.
    if (area.isValid()) {
        QRect r = editor.frameGeometry();
        // For an area of 1001 by 801 at the origin the centre is (500, 400), so a frame of 401 by
        // 301 gets its top left corner at (300, 250).
        r.moveCenter(area.center());
        editor.move(r.topLeft());
    }
    // The result of exec is dropped because the edits are already in the pointer, however the
    // dialog was closed.
    editor.exec();
    return true;
}

} // namespace vorn
