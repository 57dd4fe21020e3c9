// SPDX-License-Identifier: MIT
// The floor the reading is measured against: reads a file in the blocks zantel-cli reads
// (256 KiB, read(2)) and finds every line break with memchr, doing nothing else.
//   zantel-line-scan FILE     prints the line count, the bytes and the MB/s
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

int main(int Argc, char** Argv) {
    if (Argc != 2) {
        std::fprintf(stderr, "usage: %s FILE\n", Argv[0]);
        return 2;
    }
    const auto Start = std::chrono::steady_clock::now();
    const int Fd = ::open(Argv[1], O_RDONLY);
    if (Fd < 0) {
        std::perror(Argv[1]);
        return 1;
    }
    constexpr std::size_t BlockSize = std::size_t{1} << 18;
    const std::unique_ptr<char[]> Buffer(new char[BlockSize]);
    unsigned long long Lines = 0, Bytes = 0;
    for (;;) {
        const ssize_t Count = ::read(Fd, Buffer.get(), BlockSize);
        if (Count <= 0) break;
        Bytes += static_cast<unsigned long long>(Count);
        const char* P = Buffer.get();
        const char* const End = P + Count;
        while (const void* Found = std::memchr(P, '\n', static_cast<std::size_t>(End - P))) {
            ++Lines;
            P = static_cast<const char*>(Found) + 1;
        }
    }
    ::close(Fd);
    const double Seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    std::printf("%llu lines, %llu bytes, %.0f MB/s\n", Lines, Bytes,
                static_cast<double>(Bytes) / Seconds / 1e6);
    return 0;
}
