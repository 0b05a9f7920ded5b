#pragma once
// What the forms get from the operating system, bundled for wiring.

#include "platform/clock.hpp"
#include "platform/event_log.hpp"
#include "platform/files.hpp"
#include "platform/shell.hpp"

namespace platform {

struct Services {
  FileSystem& files;
  Clock& clock;
  CommandInterpreter& interpreter;
  EventLog& log;
};

}  // namespace platform
