#pragma once
// The process itself: how it starts and how a signal ends it.

namespace platform {

// Sets the process up before anything else runs: on POSIX a file size limit
// then makes a write fail with EFBIG, which is reported, instead of killing
// the program with the terminal left raw.
void prepare_process();

// Ends the process by the signal that asked for the end, so that the parent
// sees it (on Windows, with the status of a console program ended by Ctrl-C).
[[noreturn]] void end_by_signal(int number);

}  // namespace platform
