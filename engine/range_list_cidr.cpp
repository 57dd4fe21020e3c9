#include "range_list_cidr.h"

namespace zantel {

char* WritePrefixLength(unsigned Length, char* Out) noexcept {
    if (Length >= 100) *Out++ = static_cast<char>('0' + Length / 100);
    if (Length >= 10) *Out++ = static_cast<char>('0' + Length / 10 % 10);
    *Out++ = static_cast<char>('0' + Length % 10);
    return Out;
}

namespace {

template <class TAddr>
char* WriteBlockLine(const TBasicPrefixBlock<TAddr>& Block, char* Out) noexcept {
    Out = WriteAddr(Block.First, Out);
    *Out++ = '/';
    Out = WritePrefixLength(Block.Length, Out);
    *Out++ = '\n';
    return Out;
}

} // namespace

char* WritePrefixLine(const TPrefixBlock& Block, char* Out) noexcept {
    return WriteBlockLine(Block, Out);
}

char* WritePrefixLine(const TPrefixBlock6& Block, char* Out) noexcept {
    return WriteBlockLine(Block, Out);
}

} // namespace zantel
