// SPDX-License-Identifier: MIT
#include "line_reader.h"

#include <algorithm>
#include <cstring>

namespace zantel::runtime {

TLineReader::TLineReader(std::size_t ABlockSize, std::size_t ALongLine)
    : Capacity(std::max(ABlockSize, ALongLine + 1)), LongLine(ALongLine),
      Buffer(new char[Capacity]) {}

void TLineCompactor::Reset() noexcept {
    Reduced.clear();
    Run = TRun::None;
    RunLength = IgnoredKept = FieldLength = DashFieldLength = PrefixLength = 0;
    Dots = DotsAfterDash = 0;
    RunHasOther = Comment = Bad = Dash = Slash = SlashReadingBad = DashReadingBad = false;
}

std::string_view TLineCompactor::Line() const noexcept {
    // With a "-" and no "/", the line is read by its "-" alone.
    if (Bad || (Dash && DashReadingBad && !Slash)) return "!";
    return Reduced;
}

std::size_t TLineCompactor::Keep(char C) {
    if (static_cast<unsigned char>(C) <= 32) {
        if (Run != TRun::Blank) {
            Run = TRun::Blank;
            RunLength = 0;
            RunHasOther = false;
        }
        if (++RunLength > RunKeep && (C == ' ' || RunHasOther)) return 0;
        RunHasOther |= C != ' ';
    } else if (C == '0') {
        if (Run != TRun::Zero) {
            Run = TRun::Zero;
            RunLength = 0;
        }
        if (++RunLength > RunKeep) return 0;
    } else {
        Run = TRun::None;
    }
    Reduced.push_back(C);
    return 1;
}

void TLineCompactor::Take(char C) {
    if (C == '#') {
        Comment = true;
        return;
    }
    if (Slash) { // the prefix length: an integer and the trimming
        PrefixLength += Keep(C);
        if (PrefixLength > FieldLimit) Bad = true;
        return;
    }
    if (C == '/') {
        // Read as address and prefix length from here on: bad if the address already is.
        Slash = true;
        Bad = SlashReadingBad;
        Run = TRun::None;
        Reduced.push_back(C);
        return;
    }
    if (C == '-' && !Dash) {
        Dash = true;
        Run = TRun::None;
        IgnoredKept = 0;
        Reduced.push_back(C);
        if (Dots < 4) ++FieldLength; // within an octet of the address before a "/"
        return;
    }
    // Whether C lies within an octet (not after the fourth ".") of some reading still open:
    // the one address (or the one before the "/"), or the address after the "-".
    const bool InAddress = Dots < 4 && !SlashReadingBad;
    const bool InSecond = Dash && DotsAfterDash < 4 && !DashReadingBad;
    if (C == '.') {
        Dots += Dots < 4;
        if (Dash) DotsAfterDash += DotsAfterDash < 4;
    }
    if (!InAddress && !InSecond) { // ignored by every reading: keep its start only
        Run = TRun::None;
        if (IgnoredKept < RunKeep) {
            ++IgnoredKept;
            Reduced.push_back(C);
        }
        return;
    }
    IgnoredKept = 0;
    const std::size_t Kept = Keep(C);
    if (InAddress) {
        FieldLength = C == '.' ? 0 : FieldLength + Kept;
        if (FieldLength > FieldLimit) SlashReadingBad = true;
    }
    if (InSecond) {
        DashFieldLength = C == '.' ? 0 : DashFieldLength + Kept;
        if (DashFieldLength > FieldLimit) DashReadingBad = true;
    }
    // Before a "-" the address is every reading's; after it, bad in both readings is bad.
    if (SlashReadingBad && (!Dash || DashReadingBad)) Bad = true;
}

void TLineCompactor::Feed(std::string_view Piece) {
    const char* P = Piece.data();
    const char* const End = P + Piece.size();
    while (P != End && !Comment && !Bad) {
        // A run past what is kept of it changes nothing: skip it in one tight loop (a line of
        // 100 MB of spaces).
        if (Run == TRun::Blank && RunLength > RunKeep) {
            if (RunHasOther)
                while (P != End && static_cast<unsigned char>(*P) <= 32)
                    ++P;
            else
                while (P != End && *P == ' ')
                    ++P;
            if (P == End) break;
        } else if (Run == TRun::Zero && RunLength > RunKeep) {
            while (P != End && *P == '0')
                ++P;
            if (P == End) break;
        }
        Take(*P++);
    }
}

std::ptrdiff_t TPreadSource::operator()(char* Data, std::size_t Room) noexcept {
    if (Stop > 0) Room = static_cast<std::size_t>(std::min<std::uint64_t>(Room, Stop - Offset));
    if (Room == 0) return 0;
#if defined(_WIN32)
    (void)Data;
    return -ENOSYS; // the parts of a file are read on POSIX systems only
#else
    for (;;) {
        const ssize_t Count = ::pread(Fd, Data, Room, static_cast<off_t>(Offset));
        if (Count >= 0) {
            Offset += static_cast<std::uint64_t>(Count);
            return Count;
        }
        if (errno != EINTR) return -errno;
    }
#endif
}

} // namespace zantel::runtime
