#pragma once
// Where zmenu-cfg password takes the new password from.

#include <string>

namespace cfgtool {

// The new password: asked twice on the terminal without echo when standard
// input is one, else the first line of standard input (its line end
// removed). Throws CommandError when the two differ or the input ends first.
// Reads no further than the longest password a record holds. The caller
// wipes the text when done.
std::string read_new_password();

// A password to check: asked once on the terminal without echo, else the
// first line of standard input; as read_new_password otherwise.
std::string read_password();

}  // namespace cfgtool
