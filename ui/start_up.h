// SPDX-License-Identifier: MIT
// The program's own policy for the process, apart from the window layer: its messages, the
// way its heap treats a long list's buffers, and what it does when the window is idle.
#pragma once

#include "toolkit.h"

namespace zantel {

// Sets App up as the program zantel runs it: the start-up failure and failed-handler messages
// in Portuguese, the heap settings, and memory given back once a command is done. Before
// App.Initialize.
void PrepareApplication(TApplication& App);

// The heap settings alone (glibc; nothing elsewhere): large buffers kept for reuse within a
// command, the heap's first stretch under huge pages.
void KeepLargeBuffers();

// Gives the heap's free memory back to the system (glibc; nothing elsewhere); the program runs
// it whenever the loop is idle. Cheap when there is nothing to give back.
void GiveBackFreeMemory();

} // namespace zantel
