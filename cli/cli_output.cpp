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
    while (!Text.empty()) {
        if (Used == Capacity) Flush();
        const std::size_t Part = std::min(Text.size(), Capacity - Used);
        std::memcpy(Buffer.get() + Used, Text.data(), Part);
        Used += Part;
        Text.remove_prefix(Part);
    }
}

bool TOutputBuffer::Flush() {
    const char* P = Buffer.get();
    std::size_t Left = Used;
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
    Used = 0;
    return Error == 0;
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
    WriteCidrLinesOf(List, Out);
}
void WriteCidrLines(const TRangeList6& List, TOutputBuffer& Out) {
    WriteCidrLinesOf(List, Out);
}

} // namespace zantel::cli
