// SPDX-License-Identifier: MIT
// The files of zantel-cli: the standard descriptors as it found them, inputs opened for reading
// and the file named by -o, which is never left half-written.
#pragma once

#include <string>

namespace zantel::cli {

// Takes note of the standard descriptors that were closed when the tool started and holds each
// of them with /dev/null, so that no file opened later takes its number (a temporary file read
// as standard input). Called once, first thing.
void HoldClosedStandardFiles() noexcept;

// The standard descriptor Fd (0, 1 or 2) as the tool uses it: -1 when it was closed at start, so
// that reading or writing it fails as it would have.
int StandardDescriptor(int Fd) noexcept;

// Installs the handlers that remove a named temporary output file on SIGTERM, SIGINT, SIGHUP
// and SIGXFSZ before the signal ends the tool as it would have. Called once, at start.
void InstallSignalCleanup() noexcept;

// An unnamed temporary file in TMPDIR (or /tmp), open for reading and writing, gone with its
// last descriptor; throws ECliFailure when none can be made.
int OpenTemporaryFile();

// One input opened for reading: a file, or "-" for standard input; closed on every way out
// (standard input stays open).
class TInputFile {
public:
    // Opens FileName. With Rewindable, an input that cannot be read twice (standard input, a
    // pipe, a FIFO, a terminal) is copied whole to an unnamed temporary file in TMPDIR (or
    // /tmp) first, and that copy is read instead. Throws ECliFailure naming the input.
    TInputFile(const std::string& FileName, bool Rewindable);
    TInputFile(const TInputFile&) = delete;
    TInputFile& operator=(const TInputFile&) = delete;
    ~TInputFile();

    int Descriptor() const noexcept { return Fd; }
    // The input as messages name it: the file name, or "entrada padrão".
    const std::string& ShownName() const noexcept { return Shown; }

private:
    std::string Shown;
    int Fd = -1;
    bool Owned = false;
};

// The file named by -o. Text written to Descriptor() reaches the name only through Commit, once
// complete and on disk; on every other way out (a failure, SIGTERM, SIGINT, SIGHUP, SIGXFSZ) the
// named file is left as it was and no temporary file is left behind:
// - a regular file, or a name not yet there: written as an unnamed file in the same folder
//   (O_TMPFILE) that Commit names and renames over it, so that the file is replaced whole; it
//   keeps its mode. Where the system has no unnamed files, a hidden ".NAME.XXXXXX" beside it,
//   removed on failure and on those signals. A symbolic link to a file is followed, the link
//   stays; a dangling one is replaced by the file.
// - a regular file that also has other names (hard links), or whose folder the user may not
//   write: written to an unnamed temporary file in TMPDIR first, then copied into the file in
//   place by Commit, as a shell redirect writes it, so that every name sees the result and a
//   failure before Commit leaves the file as it was.
// - /dev/stdout, /dev/stderr, /dev/fd/N and /proc/self/fd/N: written through that open
//   descriptor, at its place (appended for ">>"), as a shell redirect writes it.
// - any other file (a device, a FIFO): opened and written directly.
class TOutputFile {
public:
    explicit TOutputFile(const std::string& Name);
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;
    ~TOutputFile();

    int Descriptor() const noexcept { return Fd; }
    const std::string& FileName() const noexcept { return Name; }

    // Puts what was written in place of the name; throws ECliFailure when it cannot.
    void Commit();

private:
    int OpenBeside(const std::string& Path, unsigned Mode);
    void LinkIntoPlace();

    std::string Name;     // as given, for messages
    std::string Base;     // the last part of the file's own path (a link's target)
    int Fd = -1;          // where the text goes
    int FolderFd = -1;    // the folder of the file replaced whole
    int TargetFd = -1;    // the file written in place by Commit
    std::string TempName; // a named temporary file in FolderFd, when there is one
    bool Unnamed = false; // Fd is an unnamed file in FolderFd
    bool Sync = true;     // Commit makes the text lasting before it counts as done
};

} // namespace zantel::cli
