#pragma once
// The save lock of a file, taken for a form's save with the user in charge.

#include <functional>
#include <string>

#include "platform/error.hpp"
#include "platform/files.hpp"
#include "ui/host.hpp"

namespace ui {

// Takes the save lock of a file. While another save holds it longer than a
// moment, a box over the form says so, naming the file, and the user may
// give the save up: the lock returned is then empty, and nothing may be
// written. Throws platform::Error as FileSystem::try_lock does.
platform::FileLock lock_for_save(Host& app, platform::FileSystem& files, const std::string& path);

// A form's save: takes the lock as lock_for_save does and runs save with it.
// An error of the files or the system (a full disk, a refused lock, ...) is
// shown in a message box naming the file, and the form stays as it is, with
// what was typed, to save again or leave. True when save ran through; false
// when it was given up or failed. A fault of the program itself still ends
// the system.
bool save_under_lock(Host& app, platform::FileSystem& files, const std::string& path,
                     const std::function<void(const platform::FileLock&)>& save);

}  // namespace ui
