#pragma once
// A form's design as data: one row per control, one row per menu entry.

#include <array>
#include <cstddef>
#include <span>
#include <string_view>
#include <utility>

#include "ui/event.hpp"
#include "ui/palette.hpp"
#include "ui/screen.hpp"

namespace ui {

enum class Kind : std::uint8_t { Label, Frame, CommandButton, ListBox, TextBox, CheckBox, OptionButton, Timer };
enum class Align : std::uint8_t { Left, Centre };

// The id of a control or menu entry: the enumerator of the form's own enum.
template <class E>
constexpr int id(E e) {
  return static_cast<int>(e);
}

struct ControlDesign {
  int id = 0;
  std::string_view name;
  Kind kind = Kind::Label;
  std::string_view caption;  // caption, or the text of a text box
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  int tab_index = -1;
  Align align = Align::Left;
  bool bordered = false;
  Color back = palette::form.back;
  bool visible = true;
  bool enabled = true;
  bool tab_stop = true;
  bool password = false;     // a text box that echoes "*"
  int value = 0;             // check box 0 or 1; option button 1 when selected
  int interval_ms = 0;       // timer
  bool each_second = false;  // timer: due whenever the clock's second changes, not by its interval
};

// A menu title (level 0) or an item of the title before it (level 1).
struct MenuDesign {
  int id = 0;
  std::string_view name;
  std::string_view caption;  // "&" before the accelerator; "-" is a separator
  int level = 0;
  Key shortcut = Key::None;
  std::string_view shortcut_text;  // shown right-aligned in the drop-down
};

struct FormDesign {
  std::string_view name;
  std::string_view caption;
  Border border = Border::Double;
  bool control_box = false;
  bool min_button = false;
  bool max_button = false;
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  Color back = palette::form.back;
  Color fore = palette::form.fore;
  std::span<const ControlDesign> controls;
  std::span<const MenuDesign> menu;
};

// True when no two rows share an id or a name (checked at compile time by forms).
constexpr bool unique_ids(std::span<const ControlDesign> rows) {
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (std::size_t j = i + 1; j < rows.size(); ++j)
      if (rows[i].id == rows[j].id || rows[i].name == rows[j].name) return false;
  return true;
}

// True when no two rows that take part in the tab order share a tab index.
constexpr bool unique_tab_indexes(std::span<const ControlDesign> rows) {
  for (std::size_t i = 0; i < rows.size(); ++i)
    for (std::size_t j = i + 1; j < rows.size(); ++j)
      if (rows[i].tab_index >= 0 && rows[i].tab_index == rows[j].tab_index) return false;
  return true;
}

namespace detail {

template <auto V>
constexpr std::string_view signature() {
  return __PRETTY_FUNCTION__;
}

// The enumerator's name of V as the compiler spells it in a signature
// ("... V = ns::C::Text1; ..." or "... [V = ns::C::Text1]"), "" when V names
// no enumerator ("(ns::C)7").
template <auto V>
constexpr std::string_view enumerator_name() {
  std::string_view s = signature<V>();
  const std::size_t at = s.find("V = ");
  if (at == std::string_view::npos) return {};
  s.remove_prefix(at + 4);
  s = s.substr(0, s.find_first_of(";]"));
  const std::size_t colons = s.rfind("::");
  if (colons != std::string_view::npos) s.remove_prefix(colons + 2);
  return s.find(')') == std::string_view::npos ? s : std::string_view{};
}

template <class E, std::size_t... I>
constexpr std::array<std::string_view, sizeof...(I)> enumerator_names(std::index_sequence<I...>) {
  return {enumerator_name<static_cast<E>(I)>()...};
}

}  // namespace detail

// The most enumerators a form's enum of controls or menu entries may have.
inline constexpr std::size_t max_enumerators = 64;

// True when every row's name is the name of the enumerator its id comes from,
// so that a row can never say one control and mean another.
template <class E, class Row>
constexpr bool names_match(std::span<const Row> rows) {
  constexpr auto names = detail::enumerator_names<E>(std::make_index_sequence<max_enumerators>{});
  for (const Row& row : rows)
    if (row.id < 0 || static_cast<std::size_t>(row.id) >= names.size() || row.name.empty() ||
        row.name != names[static_cast<std::size_t>(row.id)])
      return false;
  return true;
}
template <class E, class Row, std::size_t N>
constexpr bool names_match(const Row (&rows)[N]) {
  return names_match<E, Row>(std::span<const Row>(rows));
}

}  // namespace ui
