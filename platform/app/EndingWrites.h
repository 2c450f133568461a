#pragma once

#include <OS.h>

#include <functional>

class BHandler;

namespace BPrivate {

// Writes that a handler will make soon, such as a shelf's store within its
// delay after a change, kept for a process that is ended before they come:
// a further quit signal during a quit that has not finished in time runs
// them before the process ends. One for each handler, replaced by the next;
// a handler clears its own before it goes.
void set_ending_write(BHandler* handler, std::function<void()> write);
void clear_ending_write(BHandler* handler);

// Runs each with its handler's looper locked; one whose looper stays locked
// past lockTimeout is left out, since its handler may be in the middle of a
// change. From any thread but the loopers'.
void run_ending_writes(bigtime_t lockTimeout);

} // namespace BPrivate
