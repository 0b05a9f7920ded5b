#pragma once
// Users and groups of the system, by number and by name.

#include <optional>
#include <string>

namespace platform {

// The number of the group of that name, or nothing when there is none.
std::optional<unsigned> group_id(const std::string& name);

// The name of a user or group for a message, else its number.
std::string user_name(unsigned uid);
std::string group_name(unsigned gid);

}  // namespace platform
