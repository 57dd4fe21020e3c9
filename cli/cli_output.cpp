#include "cli_output.h"

#include "address_text.h"
#include "range_list_cidr.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace zantel::cli {

TOutputBuffer::TOutputBuffer(int AFd, std::size_t ACapacity)
    : Fd(AFd), Capacity(ACapacity), Buffer(new char[ACapacity]) {}

void TOutputBuffer::Append(std::string_view Text) {
    // A text as long as the buffer goes out as it is, not copied first: explicar's parts
    // formatted by its second thread, 4 ms less on the 1M mixed lines' report.
    if (Text.size() >= Capacity) {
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

namespace {

template <class TAddr>
void WriteRangeLinesOf(const std::vector<TBasicRange<TAddr>>& List, TOutputBuffer& Out) {
    for (const TBasicRange<TAddr>& Entry : List)
        Out.Commit(WriteRangeLine(Entry, Out.Reserve(MaxRangeLineLengthOf<TAddr>)));
}

template <class TAddr>
void WriteCidrLinesOf(const std::vector<TBasicRange<TAddr>>& List, TOutputBuffer& Out) {
    for (const TBasicRange<TAddr>& Entry : List)
        ForEachPrefixBlock(Entry, [&](const TBasicPrefixBlock<TAddr>& Block) {
            Out.Commit(WritePrefixLine(Block, Out.Reserve(MaxPrefixLineLengthOf<TAddr>)));
        });
}

} // namespace

void WriteRangeLines(const TRangeList& List, TOutputBuffer& Out) {
    WriteRangeLinesOf(List, Out);
}
void WriteRangeLines(const TRangeList6& List, TOutputBuffer& Out) {
    WriteRangeLinesOf(List, Out);
}

void WriteCidrLines(const TRangeList& List, TOutputBuffer& Out) {
    // A range's blocks written by one call, with room reserved once (WritePrefixLines).
    for (const TRange& Entry : List)
        Out.Commit(WritePrefixLines(Entry, Out.Reserve(MaxPrefixLinesLength)));
}
void WriteCidrLines(const TRangeList6& List, TOutputBuffer& Out) {
    WriteCidrLinesOf(List, Out);
}

} // namespace zantel::cli
