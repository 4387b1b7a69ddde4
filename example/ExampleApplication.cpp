/*
 * Catches whatever event delivery throws and reports it.
 */
#include "example/ExampleApplication.h"

#include "platform/widgets/VornControls.h"

namespace vorn {

bool TExampleApplication::notify(QObject* Receiver, QEvent* Event)
{
    try {
        return QApplication::notify(Receiver, Event);
    } catch (...) {
        // The cast gives null for a receiver that is no widget.
        ShowCurrentException(qobject_cast<QWidget*>(Receiver));
        return false;
    }
}

} // namespace vorn
