#pragma once
// The process itself: how it starts, its arguments, and how a signal ends it.

#include <string>
#include <vector>

namespace platform {

// Sets the process up before anything else runs: on POSIX a file size limit
// then makes a write fail with EFBIG, which is reported, instead of killing
// the program with the terminal left raw.
void prepare_process();

// Ends the process by the signal that asked for the end, so that the parent
// sees it (on Windows, with the status of a console program ended by Ctrl-C).
[[noreturn]] void end_by_signal(int number);

// The arguments after the program's name: as given on POSIX, in UTF-8 on
// Windows (whatever its code page; the file names of platform/ are UTF-8
// there too).
std::vector<std::string> program_arguments(int argc, char** argv);

}  // namespace platform
