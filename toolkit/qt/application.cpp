// TApplication on Qt: the QApplication, created only once a window system is known to be there.
#include "qt_impl.h"

#include <QFile>
#include <QFileInfo>
#include <QIcon>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace zantel {

namespace {

// Qt ends the process with a page of text when its platform cannot start. While the
// application object is created, that end is turned into one line naming the cause.
QtMessageHandler PreviousHandler = nullptr;
QByteArray ProgramName;

void StartupMessageHandler(QtMsgType Type, const QMessageLogContext& Context,
                           const QString& Message) {
    if (Type == QtFatalMsg) {
        const QByteArray Display = qgetenv("DISPLAY");
        std::fprintf(stderr, "%s: não é possível abrir a janela: sem ecrã utilizável%s%s\n",
                     ProgramName.constData(),
                     Display.isEmpty() ? "" : " em DISPLAY=", Display.constData());
        std::_Exit(1);
    }
    // The platform's reasons before such an end repeat it at length; other messages pass on.
    if (Context.category && std::strncmp(Context.category, "qt.qpa.", 7) == 0) return;
    if (PreviousHandler) PreviousHandler(Type, Context, Message);
}

// Whether the window system Qt would pick here can be reached at all. Only on desktop Unix is
// the default (X11 or Wayland) known to abort when its display is missing.
bool HasWindowSystem(int Argc, char** Argv, std::string& Reason) {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && !defined(Q_OS_ANDROID)
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) return true;
    for (int Index = 1; Index < Argc; ++Index)
        if (std::strcmp(Argv[Index], "-platform") == 0) return true;
    if (!qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return true;
    Reason = "sem ecrã onde abrir a janela (DISPLAY e WAYLAND_DISPLAY não estão definidas)";
    return false;
#else
    (void)Argc;
    (void)Argv;
    (void)Reason;
    return true;
#endif
}

// Whether malloc is glibc's own (a sanitizer brings its own, which these settings do not reach).
#if defined(__SANITIZE_ADDRESS__)
#define ZANTEL_GLIBC_MALLOC 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define ZANTEL_GLIBC_MALLOC 0
#endif
#endif
#ifndef ZANTEL_GLIBC_MALLOC
#define ZANTEL_GLIBC_MALLOC 1
#endif

// A long list's texts (the input, its lines, the result, the documents of both boxes) are
// buffers of tens of megabytes made anew at every command. By default each is a fresh mapping
// given back when freed, so every command pays again for the first touch of every page: on a
// virtual machine that is most of a command's time. So that memory is kept by the heap and
// reused, and the heap's first stretch is backed by huge pages (2 MiB per page fault). Only
// the pages a text reaches are ever touched: the stretch costs address space, not memory.
void KeepLargeBuffers() {
#if defined(__GLIBC__) && ZANTEL_GLIBC_MALLOC && defined(MADV_HUGEPAGE)
    constexpr std::size_t Stretch = std::size_t{1} << 29;
    constexpr std::uintptr_t HugePage = std::uintptr_t{1} << 21;
    mallopt(M_MMAP_MAX, 0); // large blocks from the heap, not mappings of their own
    // Up to this much freed memory is kept for reuse; more than the stretch, so that it stays.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    void* (*volatile Allocate)(std::size_t) = std::malloc; // not optimised away
    void* const Block = Allocate(Stretch);
    if (!Block) return;
    const auto Begin = (reinterpret_cast<std::uintptr_t>(Block) + HugePage - 1) & ~(HugePage - 1);
    const auto End = (reinterpret_cast<std::uintptr_t>(Block) + Stretch) & ~(HugePage - 1);
    if (Begin < End) ::madvise(reinterpret_cast<void*>(Begin), End - Begin, MADV_HUGEPAGE);
    std::free(Block);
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

bool TApplication::Initialize(std::string& Reason) {
    if (FImpl->App) return true;
    if (!HasWindowSystem(FImpl->Argc, FImpl->Argv, Reason)) return false;
    ProgramName = FImpl->Argc > 0
                      ? QFileInfo(QString::fromLocal8Bit(FImpl->Argv[0])).fileName().toLocal8Bit()
                      : QByteArray("zantel");
    KeepLargeBuffers();
    PreviousHandler = qInstallMessageHandler(StartupMessageHandler);
    FImpl->App = std::make_unique<QApplication>(FImpl->Argc, FImpl->Argv);
    qInstallMessageHandler(PreviousHandler);
    QGuiApplication::setDesktopFileName(QCoreApplication::applicationName());
    if (!FImpl->Title.empty())
        QGuiApplication::setApplicationDisplayName(detail::ToQString(FImpl->Title));
    if (QFile::exists(QStringLiteral(":/zantel/icon.png")))
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/zantel/icon.png")));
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
