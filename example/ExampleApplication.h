// The program's application object: an exception that leaves any event handler the controls'
// own handlers do not guard (a timer, a widget's own event) is shown like theirs, and the
// program goes on.
#pragma once

#include <QApplication>

namespace vorn {

class TExampleApplication : public QApplication {
public:
    TExampleApplication(int& Argc, char** Argv) : QApplication(Argc, Argv) {}
    bool notify(QObject* Receiver, QEvent* Event) override;
};

} // namespace vorn
