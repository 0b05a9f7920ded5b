#pragma once
// The save lock of a file, taken for a form's save with the user in charge.

#include <string>

#include "platform/files.hpp"
#include "ui/host.hpp"

namespace ui {

// Takes the save lock of a file. While another save holds it longer than a
// moment, a box over the form says so, naming the file, and the user may
// give the save up: the lock returned is then empty, and nothing may be
// written. Throws platform::Error as FileSystem::try_lock does.
platform::FileLock lock_for_save(Host& app, platform::FileSystem& files, const std::string& path);

}  // namespace ui
