#include "platform/widgets/VornEditCheck.h"

#include <QColor>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionFrame>

#include <limits>

#include <new>
#include <stdexcept>

namespace vorn {

namespace {

constexpr const char* ErrorProperty = "vornEditError";
constexpr const char* ShownProperty = "vornEditErrorShown";

} // namespace

QString EditError(const QLineEdit* Edit)
{
    return Edit->property(ErrorProperty).toString();
}

namespace {

QString CurrentMessage()
{
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return QStringLiteral("Out of memory");
    } catch (const std::exception& E) {
        return QString::fromUtf8(E.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

void Mark(QLineEdit* Edit, const QString& Error)
{
    const QString old = EditError(Edit);
    Edit->setProperty(ErrorProperty, Error);
    if (Error != old)
        Edit->setProperty(ShownProperty, false);
    if (Error.isEmpty() == old.isEmpty())
        return;
    if (Error.isEmpty()) {
        Edit->setPalette(QPalette());
    } else {
        QPalette p = Edit->palette();
        p.setColor(QPalette::Base, QColor(255, 214, 214));
        Edit->setPalette(p);
    }
    Edit->setToolTip(Error);
}

// Shows the message of a refused text unless it was shown already; answers whether the text
// is accepted.
bool ReportEdit(QLineEdit* Edit)
{
    const QString error = EditError(Edit);
    if (error.isEmpty())
        return true;
    if (!Edit->property(ShownProperty).toBool()) {
        // Marked first: the message box takes the focus, and the edit's "finished" on losing it
        // must not show the message again.
        Edit->setProperty(ShownProperty, true);
        ShowException(Edit, std::runtime_error(error.toStdString()));
    }
    return false;
}

} // namespace

bool CheckEdit(QLineEdit* Edit)
{
    if (ReportEdit(Edit))
        return true;
    if (Edit->isEnabled() && Edit->isVisible())
        Edit->setFocus(Qt::OtherFocusReason);
    return false;
}

void OnCheckedChange(QLineEdit* Edit, QObject* Context, THandler Handler)
{
    QObject::connect(Edit, &QLineEdit::textChanged, Context, [Edit, Handler] {
        QString error;
        try {
            Handler();
        } catch (...) {
            error = CurrentMessage();
        }
        Mark(Edit, error);
    });
    QObject::connect(Edit, &QLineEdit::editingFinished, Context, [Edit] { ReportEdit(Edit); });
}

void FitEditWidth(QLineEdit* Edit, const QString& Widest)
{
    // What QLineEdit's own size hint adds around its text: the text and contents margins, two
    // pixels of inner margin on each side, then the style's frame.
    const QMargins tm = Edit->textMargins();
    const QMargins cm = Edit->contentsMargins();
    const QFontMetrics fm(Edit->font());
    const int text = fm.horizontalAdvance(Widest) + 2 * 2 + tm.left() + tm.right() + cm.left() +
                     cm.right() + 1; // the cursor
    QStyleOptionFrame option;
    option.initFrom(Edit);
    option.rect = Edit->rect();
    option.lineWidth = Edit->hasFrame()
                           ? Edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, Edit)
                           : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    option.features = QStyleOptionFrame::None;
    const int width =
        Edit->style()
            ->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(text, Edit->height()), Edit)
            .width();
    if (width > Edit->width()) {
        Edit->resize(width, Edit->height());
        Edit->setMinimumWidth(width);
    }
}

QString WidestCountText()
{
    return QString::number(std::numeric_limits<int>::max());
}

} // namespace vorn
