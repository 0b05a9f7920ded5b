#include <windows.h>

#include "platform/process.hpp"

namespace platform {

void prepare_process() {}

void end_by_signal(int) { ::ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT)); }

}  // namespace platform
