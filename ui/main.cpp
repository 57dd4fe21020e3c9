// SPDX-License-Identifier: MIT
// Start-up of the program zantel: the application, its title, the main window, the loop.
#include "Unit1.h"
#include "start_up.h"
#include "toolkit.h"

int main(int argc, char** argv) {
    using namespace zantel;
    TApplication App(argc, argv);
    PrepareApplication(App);
    if (!App.Initialize()) return 1;
    App.SetTitle("zantel");
    App.CreateForm(Form1);
    return App.Run();
}
