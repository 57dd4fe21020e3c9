// Start-up of the program zantel: the application, its title, the main window, the loop.
#include "Unit1.h"
#include "toolkit.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    using namespace zantel;
    TApplication App(argc, argv);
    std::string Reason;
    if (!App.Initialize(Reason)) {
        std::fprintf(stderr, "zantel: %s\n", Reason.c_str());
        return 1;
    }
    App.SetTitle("zantel");
    App.CreateForm(Form1);
    return App.Run();
}
