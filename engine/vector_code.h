// SPDX-License-Identifier: MIT
// The engine's vector kernels (reading common lines, writing IPv6 text) run where the CPU has
// the instructions they need; each has a portable twin that gives the same results. This switch
// makes every kernel run its twin, so that a whole run can be held against the other path.
#pragma once

namespace zantel {

// Whether the vector kernels may run (true, the default) or every kernel runs its portable twin.
// Set before the work starts; a change takes effect at the next call of a kernel.
void AllowVectorCode(bool Allowed) noexcept;
bool VectorCodeAllowed() noexcept;

} // namespace zantel
