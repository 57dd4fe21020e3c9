// Takes the README's picture of the window: the default list optimised by its access key, the
// window read back from the display it was drawn on. Usage: zantel_screenshot OUT.png
#include "Unit1.h"
#include "toolkit.h"
#include "toolkit_testing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <cstdio>
#include <string>

namespace {

// Keeps handling events until the time is up, so drawing and input go on during the wait, which a
// plain sleep would hold up. The clock is read between calls, so a slow one can overrun the limit.
void Settle(int Milliseconds) {
    QElapsedTimer Elapsed;
    Elapsed.start();
    while (Elapsed.elapsed() < Milliseconds)
        zantel::testing::ProcessEvents();
}

} // namespace

int main(int argc, char** argv) {
    using namespace zantel;
    // Wrong usage exits with 2, every later failure with 1.
    if (argc != 2) {
        std::fprintf(stderr, "usage: zantel_screenshot OUT.png\n");
        return 2;
    }
    const QString OutPath = QString::fromLocal8Bit(argv[1]);
    TApplication App(argc, argv);
    std::string Reason;
    if (!App.Initialize(Reason)) {
        std::fprintf(stderr, "zantel_screenshot: %s\n", Reason.c_str());
        return 1;
    }
    App.SetTitle("zantel");
    App.CreateForm(Form1);
    Form1->Show();
    Settle(300);
    // The key needs the form shown and settled; the second wait lets its effect be drawn before
    // the grab.
    testing::PressKey('o', true);
    Settle(300);

    // Null when no window of the program has the focus, even if one is visible.
    QWidget* Window = QApplication::activeWindow();
    QScreen* Screen = Window ? Window->screen() : nullptr;
    if (!Screen) {
        std::fprintf(stderr, "zantel_screenshot: the window did not appear\n");
        return 1;
    }
    const QRect Frame = Window->frameGeometry();
    // Window id 0 grabs the screen itself, so the picture includes the title bar and anything
    // lying over the window.
    const QPixmap Picture =
        Screen->grabWindow(0, Frame.x(), Frame.y(), Frame.width(), Frame.height());
    if (Picture.isNull() || !Picture.save(OutPath, "PNG")) {
        std::fprintf(stderr, "zantel_screenshot: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
