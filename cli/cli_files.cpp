// SPDX-License-Identifier: MIT
#include "cli_files.h"

#include "cli_failure.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <pthread.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace zantel::cli {

namespace {

constexpr std::size_t CopyBlockSize = std::size_t{1} << 20;
// The longest name of a file in a folder on the file systems the tool meets.
constexpr std::size_t MaxNameLength = 255;

int Standard[3] = {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO};

// The named temporary file that the signal handlers remove: its folder's descriptor (-1 for
// none) and its name, written before the descriptor is.
volatile std::sig_atomic_t PendingFolder = -1;
char PendingName[MaxNameLength + 1];

constexpr int CleanedSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGXFSZ};

extern "C" void RemovePendingAndDie(int Signal) {
    const int Folder = PendingFolder;
    if (Folder >= 0) ::unlinkat(Folder, PendingName, 0);
    // SA_RESETHAND has put back the default action: the signal, raised again, ends the tool
    // once this handler returns, with the status it would have had.
    ::raise(Signal);
}

void SetPending(int Folder, const std::string& Name) noexcept {
    PendingFolder = -1;
    Name.copy(PendingName, MaxNameLength);
    PendingName[std::min(Name.size(), MaxNameLength)] = '\0';
    PendingFolder = Folder;
}

void ClearPending() noexcept {
    PendingFolder = -1;
}

// Holds back the signals that end the tool, in this thread, while a name is made or moved, so
// that none lands between two steps that belong together.
class TSignalsHeld {
public:
    TSignalsHeld() noexcept {
        sigset_t Held;
        sigemptyset(&Held);
        for (const int Signal : CleanedSignals)
            sigaddset(&Held, Signal);
        ::pthread_sigmask(SIG_BLOCK, &Held, &Previous);
    }
    TSignalsHeld(const TSignalsHeld&) = delete;
    TSignalsHeld& operator=(const TSignalsHeld&) = delete;
    ~TSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &Previous, nullptr); }

private:
    sigset_t Previous;
};

// True for the errors of an O_TMPFILE open on a system or file system without unnamed files.
bool NoUnnamedFiles(int Error) noexcept {
    return Error == EOPNOTSUPP || Error == EISDIR || Error == EINVAL;
}

// An unnamed file, open for reading and writing, in the folder FolderFd; -1 with errno when
// there is none.
int OpenUnnamed(int FolderFd) noexcept {
#ifdef O_TMPFILE
    return ::openat(FolderFd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#else
    (void)FolderFd;
    errno = EOPNOTSUPP;
    return -1;
#endif
}

// ".BASE.XXXXXX" with six random letters and digits, BASE cut so that the name fits a folder.
std::string HiddenName(const std::string& Base) {
    static constexpr char Letters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    static std::mt19937_64 Random{std::random_device{}()};
    std::string Name(1, '.');
    Name.append(Base, 0, MaxNameLength - 8).push_back('.');
    for (int I = 0; I < 6; ++I)
        Name += Letters[Random() % (sizeof Letters - 1)];
    return Name;
}

// An unnamed temporary file in TMPDIR (or /tmp), open for reading and writing; it goes with
// its last descriptor. Where the system has no unnamed files, a named one removed at once.
int TemporaryFile() {
    const char* const Asked = std::getenv("TMPDIR");
    const std::string Folder = Asked != nullptr && *Asked != '\0' ? Asked : "/tmp";
    const int FolderFd = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (FolderFd < 0) ThrowFileError("ficheiro temporário em " + Folder, errno);
    int Fd = OpenUnnamed(FolderFd);
    int Error = errno;
    if (Fd < 0 && NoUnnamedFiles(Error)) {
        const TSignalsHeld Held;
        for (int Try = 0; Try < 100; ++Try) {
            const std::string Name = HiddenName("zantel");
            Fd = ::openat(FolderFd, Name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            Error = errno;
            if (Fd >= 0) ::unlinkat(FolderFd, Name.c_str(), 0);
            if (Fd >= 0 || Error != EEXIST) break;
        }
    }
    ::close(FolderFd);
    if (Fd < 0) ThrowFileError("ficheiro temporário em " + Folder, Error);
    return Fd;
}

// Writes Size bytes at Data to Fd, whole; returns 0 or the errno of the failure.
int WriteAll(int Fd, const char* Data, std::size_t Size, off_t Offset = -1) noexcept {
    while (Size > 0) {
        const ssize_t Written =
            Offset < 0 ? ::write(Fd, Data, Size) : ::pwrite(Fd, Data, Size, Offset);
        if (Written < 0 && errno == EINTR) continue;
        if (Written < 0) return errno;
        if (Written == 0) return EIO;
        Data += Written;
        Size -= static_cast<std::size_t>(Written);
        if (Offset >= 0) Offset += Written;
    }
    return 0;
}

// The descriptor that /dev/stdin, /dev/stdout, /dev/stderr, /dev/fd/N or /proc/self/fd/N
// stands for, or -1 for any other name.
int NamedDescriptor(const std::string& Name) noexcept {
    if (Name == "/dev/stdin") return 0;
    if (Name == "/dev/stdout") return 1;
    if (Name == "/dev/stderr") return 2;
    std::string_view Number = Name;
    if (Number.starts_with("/dev/fd/"))
        Number.remove_prefix(8);
    else if (Number.starts_with("/proc/self/fd/"))
        Number.remove_prefix(14);
    else
        return -1;
    if (Number.empty() || Number.size() > 9) return -1;
    int Fd = 0;
    for (const char C : Number) {
        if (C < '0' || C > '9') return -1;
        Fd = Fd * 10 + (C - '0');
    }
    return Fd;
}

} // namespace

int OpenTemporaryFile() {
    return TemporaryFile();
}

void HoldClosedStandardFiles() noexcept {
    for (int Fd = 0; Fd < 3; ++Fd) {
        if (::fcntl(Fd, F_GETFD) >= 0 || errno != EBADF) continue;
        Standard[Fd] = -1;
        ::open("/dev/null", Fd == 0 ? O_RDONLY : O_WRONLY);
    }
}

int StandardDescriptor(int Fd) noexcept {
    return Standard[Fd];
}

void InstallSignalCleanup() noexcept {
    for (const int Signal : CleanedSignals) {
        struct sigaction Action {};
        // A signal the tool was started with ignored (nohup) stays ignored.
        if (::sigaction(Signal, nullptr, &Action) != 0 || Action.sa_handler == SIG_IGN) continue;
        Action = {};
        Action.sa_handler = RemovePendingAndDie;
        Action.sa_flags = static_cast<int>(SA_RESETHAND);
        sigemptyset(&Action.sa_mask);
        for (const int Other : CleanedSignals)
            sigaddset(&Action.sa_mask, Other);
        ::sigaction(Signal, &Action, nullptr);
    }
}

TInputFile::TInputFile(const std::string& FileName, bool Rewindable) {
    const bool IsStdin = FileName == "-";
    Shown = IsStdin ? std::string("entrada padrão") : FileName;
    if (IsStdin) {
        Fd = StandardDescriptor(STDIN_FILENO);
        if (Fd < 0) ThrowFileError(Shown, EBADF);
    } else {
        Fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
        if (Fd < 0) ThrowFileError(Shown, errno);
        Owned = true;
    }
    if (!Rewindable) return;
    // Standard input is copied even from a file: it may have been read from before.
    struct stat Status;
    if (!IsStdin && ::fstat(Fd, &Status) == 0 && S_ISREG(Status.st_mode)) return;
    const int Copy = TemporaryFile();
    std::vector<char> Block(CopyBlockSize);
    for (;;) {
        const ssize_t Count = ::read(Fd, Block.data(), Block.size());
        if (Count < 0 && errno == EINTR) continue;
        if (Count < 0) {
            const int Error = errno;
            ::close(Copy);
            ThrowFileError(Shown, Error);
        }
        if (Count == 0) break;
        if (const int Error = WriteAll(Copy, Block.data(), static_cast<std::size_t>(Count))) {
            ::close(Copy);
            ThrowFileError("ficheiro temporário", Error);
        }
    }
    if (Owned) ::close(Fd);
    Fd = Copy;
    Owned = true;
    ::lseek(Fd, 0, SEEK_SET);
}

TInputFile::~TInputFile() {
    // An input's close cannot lose anything: its result is not looked at.
    if (Owned) ::close(Fd);
}

TOutputFile::TOutputFile(const std::string& AName) : Name(AName) {
    if (const int Named = NamedDescriptor(Name); Named >= 0) {
        const int Open = Named < 3 ? StandardDescriptor(Named) : Named;
        Fd = Open < 0 ? -1 : ::fcntl(Open, F_DUPFD_CLOEXEC, 3);
        if (Fd < 0) ThrowFileError(Name, EBADF);
        Sync = false;
        return;
    }
    struct stat Status;
    const bool Exists = ::stat(Name.c_str(), &Status) == 0;
    if (Exists && !S_ISREG(Status.st_mode)) {
        Fd = ::open(Name.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (Fd < 0) ThrowFileError(Name, errno);
        Sync = false;
        return;
    }
    std::string Path = Name;
    if (Exists) {
        if (char* const Real = ::realpath(Name.c_str(), nullptr)) {
            Path = Real;
            std::free(Real);
        }
    }
    // The file keeps the mode of the one it replaces, or gets the one a new file would.
    mode_t Mode;
    if (Exists) {
        Mode = Status.st_mode & 07777;
    } else {
        const mode_t Mask = ::umask(0);
        ::umask(Mask);
        Mode = 0666 & ~Mask;
    }
    // A file of several names is written in place, so that every name sees the result.
    if (!Exists || Status.st_nlink == 1) {
        const int Error = OpenBeside(Path, static_cast<unsigned>(Mode));
        if (Error == 0) return;
        // A folder the user may not write holding a file the user may: in place.
        if (!Exists || (Error != EACCES && Error != EPERM)) ThrowFileError(Name, Error);
    }
    TargetFd = ::open(Path.c_str(), O_WRONLY | O_CLOEXEC);
    if (TargetFd < 0) ThrowFileError(Name, errno);
    Fd = TemporaryFile();
}

// Opens the file that will replace Path whole: an unnamed one in Path's folder, or a hidden
// named one beside it. Returns 0, or the errno of the failure.
int TOutputFile::OpenBeside(const std::string& Path, unsigned Mode) {
    const std::size_t Slash = Path.rfind('/');
    const std::string Folder =
        Slash == std::string::npos ? std::string(".") : Path.substr(0, Slash + 1);
    Base = Slash == std::string::npos ? Path : Path.substr(Slash + 1);
    if (Base.empty()) return EISDIR;
    FolderFd = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (FolderFd < 0) FolderFd = ::open(Folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (FolderFd < 0) return errno;
    // No name at all until Commit, where the system can link it in by /proc.
    if (::access("/proc/self/fd", X_OK) == 0) {
        Fd = OpenUnnamed(FolderFd);
        if (Fd >= 0) {
            Unnamed = true;
            ::fchmod(Fd, static_cast<mode_t>(Mode));
            return 0;
        }
        if (!NoUnnamedFiles(errno)) return errno;
    }
    int Error = EEXIST;
    {
        const TSignalsHeld Held;
        for (int Try = 0; Try < 100 && Error == EEXIST; ++Try) {
            TempName = HiddenName(Base);
            Fd = ::openat(FolderFd, TempName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            Error = Fd < 0 ? errno : 0;
        }
        if (Fd >= 0) SetPending(FolderFd, TempName);
    }
    if (Fd < 0) {
        TempName.clear();
        return Error;
    }
    ::fchmod(Fd, static_cast<mode_t>(Mode));
    return 0;
}

TOutputFile::~TOutputFile() {
    if (Fd >= 0) ::close(Fd);
    if (TargetFd >= 0) ::close(TargetFd);
    if (!TempName.empty()) {
        ClearPending();
        ::unlinkat(FolderFd, TempName.c_str(), 0);
    }
    if (FolderFd >= 0) ::close(FolderFd);
}

// Gives the unnamed file a hidden name beside the file, then renames it over the file.
void TOutputFile::LinkIntoPlace() {
    const TSignalsHeld Held;
    int Error = EEXIST;
    for (int Try = 0; Try < 100 && Error == EEXIST; ++Try) {
        TempName = HiddenName(Base);
        // A thread that takes a signal meanwhile removes the name.
        SetPending(FolderFd, TempName);
        // By the descriptor itself where the process may (CAP_DAC_READ_SEARCH), else by /proc.
        int Linked = ::linkat(Fd, "", FolderFd, TempName.c_str(), AT_EMPTY_PATH);
        if (Linked != 0 && errno != EEXIST)
            Linked = ::linkat(AT_FDCWD, ("/proc/self/fd/" + std::to_string(Fd)).c_str(), FolderFd,
                              TempName.c_str(), AT_SYMLINK_FOLLOW);
        Error = Linked == 0 ? 0 : errno;
    }
    if (Error != 0) {
        ClearPending();
        TempName.clear();
        ThrowFileError(Name, Error);
    }
    if (::renameat(FolderFd, TempName.c_str(), FolderFd, Base.c_str()) != 0)
        ThrowFileError(Name, errno); // the destructor removes the hidden name
    ClearPending();
    TempName.clear();
}

void TOutputFile::Commit() {
    if (TargetFd >= 0) {
        // In place: the whole text, then the file cut to its length, then on disk.
        std::vector<char> Block(CopyBlockSize);
        off_t Offset = 0;
        for (;;) {
            const ssize_t Count = ::pread(Fd, Block.data(), Block.size(), Offset);
            if (Count < 0 && errno == EINTR) continue;
            if (Count < 0) ThrowFileError("ficheiro temporário", errno);
            if (Count == 0) break;
            if (const int Error =
                    WriteAll(TargetFd, Block.data(), static_cast<std::size_t>(Count), Offset))
                ThrowFileError(Name, Error);
            Offset += Count;
        }
        if (::ftruncate(TargetFd, Offset) != 0 || ::fsync(TargetFd) != 0)
            ThrowFileError(Name, errno);
        const int Closed = ::close(TargetFd);
        TargetFd = -1;
        if (Closed != 0 && errno != EINTR) ThrowFileError(Name, errno);
        return;
    }
    // On disk before it takes the name, so that a crash leaves the old file or the new one.
    if (Sync && ::fsync(Fd) != 0) ThrowFileError(Name, errno);
    if (Unnamed) LinkIntoPlace();
    const int Closed = ::close(Fd);
    Fd = -1;
    if (Closed != 0 && errno != EINTR) ThrowFileError(Name, errno);
    if (!TempName.empty()) {
        const TSignalsHeld Held;
        if (::renameat(FolderFd, TempName.c_str(), FolderFd, Base.c_str()) != 0)
            ThrowFileError(Name, errno);
        ClearPending();
        TempName.clear();
    }
    // The rename itself is made lasting by flushing the folder; a failure here loses no data,
    // the new file is in place.
    if (FolderFd >= 0) ::fsync(FolderFd);
}

} // namespace zantel::cli
