// SPDX-License-Identifier: MIT
// TApplication on Qt: the QApplication, created only once a window system is known to be there.
#include "qt_impl.h"

#include <QAbstractEventDispatcher>
#include <QFile>
#include <QIcon>

#include <cstdlib>
#include <cstring>

namespace zantel {

namespace {

// Qt ends the process with a page of text when its platform cannot start. While the
// application object is created, that end is turned into the program's own report.
QtMessageHandler PreviousHandler = nullptr;
TApplication* Starting = nullptr;

void StartupMessageHandler(QtMsgType Type, const QMessageLogContext& Context,
                           const QString& Message) {
    if (Type == QtFatalMsg) {
        TStartFailure Failure;
        Failure.Kind = TStartFailure::DisplayUnusable;
        Failure.Display = qEnvironmentVariable("DISPLAY").toStdString();
        if (Starting && Starting->OnStartFailure) Starting->OnStartFailure(Failure);
        std::_Exit(1);
    }
    // The platform's reasons before such an end repeat it at length; other messages pass on.
    if (Context.category && std::strncmp(Context.category, "qt.qpa.", 7) == 0) return;
    if (PreviousHandler) PreviousHandler(Type, Context, Message);
}

// Whether the window system Qt would pick here can be reached at all. Only on desktop Unix is
// the default (X11 or Wayland) known to abort when its display is missing.
bool HasWindowSystem(int Argc, char** Argv) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && !defined(Q_OS_ANDROID)
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) return true;
    for (int Index = 1; Index < Argc; ++Index)
        if (std::strcmp(Argv[Index], "-platform") == 0) return true;
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return true;
    return false;
#else
    (void)Argc;
    (void)Argv;
    return true;
#endif
}

} // namespace

TApplication::TApplication(int& Argc, char** Argv) : FImpl(std::make_unique<TImpl>(Argc, Argv)) {
    Application = this;
}

TApplication::~TApplication() {
    FForms.clear(); // the forms' widgets go before the application object
    FImpl->App.reset();
    if (Application == this) Application = nullptr;
}

bool TApplication::Initialize() {
    if (FImpl->App) return true;
    if (!HasWindowSystem(FImpl->Argc, FImpl->Argv)) {
        if (OnStartFailure) OnStartFailure(TStartFailure{});
        return false;
    }
    Starting = this;
    PreviousHandler = qInstallMessageHandler(StartupMessageHandler);
    FImpl->App = std::make_unique<QApplication>(FImpl->Argc, FImpl->Argv);
    qInstallMessageHandler(PreviousHandler);
    Starting = nullptr;
    // The loop's idle moment: it has handled every event and is about to wait.
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock,
                     FImpl->App.get(), [this] {
                         if (OnIdle) OnIdle();
                     });
    QGuiApplication::setDesktopFileName(QCoreApplication::applicationName());
    if (!FImpl->Title.empty())
        QGuiApplication::setApplicationDisplayName(detail::ToQString(FImpl->Title));
    if (QFile::exists(QStringLiteral(":/MAINICON")))
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/MAINICON")));
    return true;
}

void TApplication::SetTitle(std::string_view Title) {
    FImpl->Title = Title;
    if (FImpl->App) QGuiApplication::setApplicationDisplayName(detail::ToQString(Title));
}

std::string TApplication::Title() const {
    return FImpl->Title;
}

int TApplication::Run() {
    if (!FImpl->App) return 1;
    if (TForm* Form = MainForm()) Form->Show();
    return QApplication::exec();
}

} // namespace zantel
