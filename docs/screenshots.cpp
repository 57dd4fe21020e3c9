// SPDX-License-Identifier: MIT
// Takes the README's pictures of the window, read back from the display it was drawn on with
// the window manager's frame: the default list optimised by its access key, and the error box
// of a bad line over the window. Usage: zantel_screenshots WINDOW.png ERROR-BOX.png
#include "Unit1.h"
#include "start_up.h"
#include "toolkit.h"
#include "toolkit_testing.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <cstdio>

namespace {

void Settle(int Milliseconds) {
    QElapsedTimer Elapsed;
    Elapsed.start();
    while (Elapsed.elapsed() < Milliseconds)
        zantel::testing::ProcessEvents();
}

bool Save(const QRect& Area, const char* Path) {
    QScreen* Screen = QGuiApplication::primaryScreen();
    const QPixmap Picture =
        Screen ? Screen->grabWindow(0, Area.x(), Area.y(), Area.width(), Area.height()) : QPixmap();
    if (Picture.isNull() || !Picture.save(QString::fromLocal8Bit(Path), "PNG")) {
        std::fprintf(stderr, "zantel_screenshots: cannot write %s\n", Path);
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    using namespace zantel;
    if (argc != 3) {
        std::fprintf(stderr, "usage: zantel_screenshots WINDOW.png ERROR-BOX.png\n");
        return 2;
    }
    int QtArgc = 1;
    TApplication App(QtArgc, argv);
    PrepareApplication(App);
    if (!App.Initialize()) return 1;
    App.SetTitle("zantel");
    App.CreateForm(Form1);
    Form1->Show();
    Settle(1000);
    testing::PressKey('o', true);
    Settle(300);

    QWidget* Window = QApplication::activeWindow();
    if (!Window) {
        std::fprintf(stderr, "zantel_screenshots: the window did not appear\n");
        return 1;
    }
    if (!Save(Window->frameGeometry(), argv[1])) return 1;

    // A typo in the list: its box, over the window, as the user meets it.
    Form1->Memo1.SetText("# Isto \xC3\xA9 apenas um exemplo:\n192.168.0.0/16\n10.0.0.0 - "
                         "10.255.255.256\n127.0.0.1\n");
    bool Saved = false;
    testing::AnswerMessageBoxes(
        [] { testing::PressKey('o', true); },
        [&](const testing::TMessageBoxSeen&) {
            Settle(500);
            QWidget* Box = QApplication::activeModalWidget();
            if (Box) Saved = Save(Window->frameGeometry().united(Box->frameGeometry()), argv[2]);
        });
    return Saved ? 0 : 1;
}
