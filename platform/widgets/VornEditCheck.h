// Numeric edits that take each accepted text at once but keep their errors until the user is
// done with the field: typing "-" on the way to "-2", or emptying the field before the next
// digit, shows no message box on every key.
#pragma once

#include <QString>

#include "platform/widgets/VornControls.h"

class QLineEdit;
class QObject;

namespace vorn {

// Handler runs on every change of the text, typed or set from code (as OnChange). When it
// raises, the edit is marked (tinted, the message as its tip) and the message waits; Enter or
// leaving the field shows it, once for that text. An accepted text clears the mark.
void OnCheckedChange(QLineEdit* Edit, QObject* Context, THandler Handler);

// The message of the text Edit holds now, empty while it is accepted.
QString EditError(const QLineEdit* Edit);
// Whether the text Edit holds is accepted. A refused text's message is shown unless it was
// shown already; the edit then takes the focus, so the user sees what to mend.
bool CheckEdit(QLineEdit* Edit);

// Widens Edit (never narrows it) so that Widest, the longest text its values take, shows whole in
// the edit's font and style; the left edge stays.
void FitEditWidth(QLineEdit* Edit, const QString& Widest);
// The longest decimal text of a 32-bit count.
QString WidestCountText();

} // namespace vorn
