// SPDX-License-Identifier: MIT
#include "start_up.h"

#include "memory.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#include <string>

namespace zantel {

namespace {

// Supplies the application's callbacks for start-up failures, failed handlers and idle time. A
// start-up failure is written to stderr, as there may be no screen for a box, while an exception
// from a handler becomes a message box. PrepareApplication installs them all and must run before
// App.Initialize.
const char* ProgramName = "zantel";

void ReportStartFailure(const TStartFailure& Failure) {
    switch (Failure.Kind) {
    case TStartFailure::NoDisplay:
        std::fprintf(stderr,
                     "%s: sem ecrã onde abrir a janela (DISPLAY e WAYLAND_DISPLAY não estão "
                     "definidas)\n",
                     ProgramName);
        break;
    case TStartFailure::DisplayUnusable:
        // An empty Display adds nothing; a Display of ":5" ends the line with " em DISPLAY=:5".
        std::fprintf(stderr, "%s: não é possível abrir a janela: sem ecrã utilizável%s%s\n",
                     ProgramName,
                     Failure.Display.empty() ? "" : " em DISPLAY=", Failure.Display.c_str());
        break;
    case TStartFailure::SystemRefused:
        std::fprintf(stderr, "%s: o sistema recusou criar a janela (erro %lu)\n", ProgramName,
                     Failure.Code);
        break;
    }
}

// A failed handler's box: out of memory said as such, any other failure by its own text.
void ShowException(std::exception_ptr Exception) {
    std::string Text = "Erro inesperado";
    try {
        // Rethrowing lets the catch clauses choose by type. bad_alloc must come before its base
        // std::exception, or its own what() would be shown. An empty what() or a foreign type
        // keeps the default text.
        std::rethrow_exception(Exception);
    } catch (const std::bad_alloc&) {
        Text = "Memória insuficiente";
    } catch (const std::exception& Error) {
        if (*Error.what()) Text = Error.what();
    } catch (...) {
    }
    MessageBoxA(Application ? Application->MainForm() : nullptr, Text.c_str(), "zantel",
                MB_ICONERROR);
}

} // namespace

void PrepareApplication(TApplication& App) {
    App.OnStartFailure = ReportStartFailure;
    App.OnException = ShowException;
    runtime::KeepLargeBuffers();
    App.OnIdle = [] { runtime::GiveBackFreeMemory(); };
}

} // namespace zantel
