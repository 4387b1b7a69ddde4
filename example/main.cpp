// The clustering example: the chart library's start-up with the units the program uses, then
// the main window until it closes.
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
        return app.exec();
    } catch (...) {
        // A start-up that failed (a unit, the window's stored settings) ends with its message
        // instead of an abort.
        vorn::ShowCurrentException(nullptr);
        return 1;
    }
}
