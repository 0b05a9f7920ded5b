#pragma once
// The names of the system's forms, written once: a form reaches another
// through the application by one of these, so a misspelt name does not compile.

#include <string_view>

namespace ui::form_names {

inline constexpr std::string_view Form1 = "Form1";
inline constexpr std::string_view Editbox = "Editbox";
inline constexpr std::string_view Titlebox = "Titlebox";
inline constexpr std::string_view PassForm = "PassForm";
inline constexpr std::string_view Chpform = "Chpform";
inline constexpr std::string_view Format = "Format";
inline constexpr std::string_view AboutBox = "AboutBox";

}  // namespace ui::form_names
