// SPDX-License-Identifier: MIT
#include "vector_code.h"

#include <atomic>

namespace zantel {

namespace {
// Atomic, so a store and a load may overlap between threads; relaxed order suffices, as the flag
// publishes no other data.
std::atomic<bool> Allowed{true};
} // namespace

void AllowVectorCode(bool Allow) noexcept {
    Allowed.store(Allow, std::memory_order_relaxed);
}

bool VectorCodeAllowed() noexcept {
    return Allowed.load(std::memory_order_relaxed);
}

} // namespace zantel
