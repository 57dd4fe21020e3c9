// SPDX-License-Identifier: MIT
#include "cli_output.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace zantel::cli {

TOutputBuffer::TOutputBuffer(int AFd, std::size_t ACapacity)
    : Fd(AFd), Capacity(ACapacity), Buffer(new char[ACapacity]) {}

void TOutputBuffer::Append(std::string_view Text) {
    // A text of a quarter of the buffer or more goes out as it is, not copied first.
    if (Text.size() >= Capacity / 4) {
        Flush();
        Write(Text.data(), Text.size());
        return;
    }
    while (!Text.empty()) {
        if (Used == Capacity) Flush();
        const std::size_t Part = std::min(Text.size(), Capacity - Used);
        std::memcpy(Buffer.get() + Used, Text.data(), Part);
        Used += Part;
        Text.remove_prefix(Part);
    }
}

bool TOutputBuffer::Flush() {
    Write(Buffer.get(), Used);
    Used = 0;
    return Error == 0;
}

void TOutputBuffer::Write(const char* P, std::size_t Left) {
    while (Left > 0 && Error == 0) {
        const ssize_t Written = ::write(Fd, P, Left);
        if (Written < 0) {
            if (errno != EINTR) Error = errno;
            continue;
        }
        if (Written == 0) { // no progress and no reason: taken as a device that stopped
            Error = EIO;
            break;
        }
        P += Written;
        Left -= static_cast<std::size_t>(Written);
    }
}

} // namespace zantel::cli
