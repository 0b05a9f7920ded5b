#include "platform/accounts.hpp"

namespace platform {

// Windows gives access by lists of its own, not by a file's group.
std::optional<unsigned> group_id(const std::string&) { return std::nullopt; }

std::string user_name(unsigned uid) { return std::to_string(uid); }
std::string group_name(unsigned gid) { return std::to_string(gid); }

}  // namespace platform
