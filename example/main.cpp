// The clustering example: the chart library's start-up with the units the program uses, then
// the main window until it closes.
#include <QApplication>

#include "chart/panel/VornStartup.h"
#include "example/ExampleUnits.h"
#include "example/MainForm.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const vorn::TVornStartup startup(vorn::ExampleUnits());
    vorn::TForm1 form;
    form.show();
    return app.exec();
}
