// The program's application object: an exception that leaves any event handler the controls'
// own handlers do not guard (a timer, a widget's own event) is shown like theirs, and the
// program goes on. It carries the program's name and icon, and SIGTERM or SIGINT end its event
// loop as closing the window does.
#pragma once

#include <QApplication>

#include <QIcon>

class QSocketNotifier;

namespace vorn {

class TExampleApplication : public QApplication {
public:
    // The name message boxes carry, the main window's caption.
    static constexpr const char* DisplayName = "Vorngraph Clustering Example";

    TExampleApplication(int& Argc, char** Argv);
    ~TExampleApplication() override;
    bool notify(QObject* Receiver, QEvent* Event) override;

private:
    QSocketNotifier* FSignals = nullptr; // a child: Qt frees it
};

// The program's icon: a few coloured points and the outline round them, drawn at the usual
// sizes.
QIcon ExampleIcon();

} // namespace vorn
