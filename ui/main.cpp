// SPDX-License-Identifier: MIT
// Start-up of the program zantel: the application, its title, the main window, the loop.
#include "Unit1.h"
#include "start_up.h"
#include "toolkit.h"

#ifndef _WIN32
#include "zantel_version.h"

#include <cstdio>
#include <cstring>
#endif

int main(int argc, char** argv) {
    using namespace zantel;
#ifndef _WIN32
    // `zantel --version` answers on standard output, as a command does, and opens no window (a
    // Windows program has no console to answer on).
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0)
        return std::fputs(ZANTEL_VERSION_TEXT("zantel"), stdout) >= 0 && std::fflush(stdout) == 0
                   ? 0
                   : 1;
#endif
    TApplication App(argc, argv);
    PrepareApplication(App);
    if (!App.Initialize()) return 1;
    App.SetTitle("zantel");
    App.CreateForm(Form1);
    return App.Run();
}
