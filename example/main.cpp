// The clustering example: the chart library's start-up with the units the program uses, then
// the main window until it closes; a file named on the command line is opened in it.
#include <QTimer>

#include "chart/chart/VornStartup.h"
#include "example/ExampleApplication.h"
#include "example/ExampleUnits.h"
#include "example/MainForm.h"
#include "platform/widgets/VornControls.h"

int main(int argc, char** argv)
{
    vorn::TExampleApplication app(argc, argv);
    try {
        const vorn::TVornStartup startup(vorn::ExampleUnits());
        vorn::TForm1 form;
        form.show();
        // A file named on the command line opens once the loop runs (its dialog is modal).
        const QStringList arguments = QCoreApplication::arguments().mid(1);
        QTimer::singleShot(0, &form, [&form, arguments] {
            vorn::Guarded(&form, [&form, &arguments] { form.OpenArguments(arguments); });
        });
        return app.exec();
    } catch (...) {
        // A start-up that failed (a unit, the window's stored settings) ends with its message
        // instead of an abort.
        vorn::ShowCurrentException(nullptr);
        return 1;
    }
}
