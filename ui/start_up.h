// SPDX-License-Identifier: MIT
// The program's own policy for the process, apart from the window layer: its messages, the
// way its heap treats a long list's buffers, and what it does when the window is idle.
#pragma once

#include "toolkit.h"

namespace zantel {

// Sets App up as the program zantel runs it: the start-up failure and failed-handler messages
// in Portuguese, the heap settings, and memory given back once a command is done (the heap
// settings are the memory module's, off with ZANTEL_PLAIN_MEMORY=1). Before
// App.Initialize.
void PrepareApplication(TApplication& App);

} // namespace zantel
