#pragma once
// Two texts compared line by line, for a person or a provisioning tool.

#include <string>
#include <string_view>

namespace cfgtool {

// The unified diff (three lines of context) that turns before into after,
// headed by the two names; empty when the texts are the same.
std::string unified_diff(std::string_view before, std::string_view after, const std::string& before_name,
                         const std::string& after_name);

}  // namespace cfgtool
