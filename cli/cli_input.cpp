#include "cli_input.h"

#include <algorithm>

namespace zantel::cli {

TLineReader::TLineReader(std::size_t ABlockSize)
    : Capacity(ABlockSize), Buffer(new char[ABlockSize]) {}

void TLineReader::Grow() {
    const std::size_t NewCapacity = Capacity * 2;
    std::unique_ptr<char[]> NewBuffer(new char[NewCapacity]);
    std::copy_n(Buffer.get(), Capacity, NewBuffer.get());
    Buffer = std::move(NewBuffer);
    Capacity = NewCapacity;
}

} // namespace zantel::cli
