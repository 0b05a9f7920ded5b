#pragma once
// A form's menu bar: titles with drop-down items, separators and shortcuts.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/design.hpp"
#include "ui/host.hpp"
#include "ui/screen.hpp"
#include "ui/terminal.hpp"

namespace ui {

class MenuItem {
 public:
  MenuItem(const MenuDesign& design, Host* host);

  int id() const noexcept { return design_.id; }
  std::string_view name() const noexcept { return design_.name; }
  bool is_title() const noexcept { return design_.level == 0; }
  bool is_separator() const noexcept { return design_.caption == "-"; }
  Key shortcut() const noexcept { return design_.shortcut; }
  std::string_view shortcut_text() const noexcept { return shortcut_text_; }
  // The caption without "&", and its accelerator letter (0 when none).
  const std::string& text() const noexcept { return text_; }
  char accelerator() const noexcept { return accelerator_; }
  int accelerator_position() const noexcept { return accelerator_at_; }
  bool visible() const noexcept { return visible_; }
  bool enabled() const noexcept { return enabled_; }

  void set_visible(bool visible);
  void set_enabled(bool enabled);

  std::function<void()> on_click;
  // Raised instead of on_click when the item is pressed while it is shown
  // but disabled: its shortcut, its letter in the open drop-down, a click.
  std::function<void()> on_refused;

 private:
  const MenuDesign& design_;
  Host* host_;
  std::string text_;
  std::string shortcut_text_;
  char accelerator_ = 0;
  int accelerator_at_ = -1;
  bool visible_ = true;
  bool enabled_ = true;
};

class MenuBar {
 public:
  // The host, when given, is told of every change that shows.
  explicit MenuBar(std::span<const MenuDesign> design, Host* host = nullptr);

  bool empty() const noexcept { return items_.empty(); }
  MenuItem* find(int id);
  // The title an item belongs to (itself for a title).
  const MenuItem& title_of(std::size_t index) const;

  // The drop-down state.
  bool is_open() const noexcept { return open_ >= 0; }
  void close() { open_ = -1; }
  // Opens the visible, enabled title with this accelerator; false when none.
  bool open_by_accelerator(char letter);
  // Opens the first visible, enabled title; false when none.
  bool open_first();
  // The item whose shortcut this is, when it and its title are visible and enabled.
  MenuItem* shortcut_item(Key key);
  // The item whose shortcut this is, when it and its title are visible but
  // the item is disabled: a press of it is refused.
  MenuItem* disabled_shortcut_item(Key key);

  // Handles a key while a drop-down is open; returns the chosen item, if any.
  MenuItem* key(const Event& event);
  // Handles a press at a cell relative to the bar row's left end (row 0 is
  // the bar, rows below are the drop-down); returns the chosen item.
  // Sets inside to false when the press is outside the bar and drop-down.
  MenuItem* press(int x, int y, bool& inside);

  // While open, the cursor (hidden) on the highlighted item of the
  // drop-down, or on the open title when no item can be chosen; relative to
  // the bar row's left end, as press() counts. Nothing while closed.
  std::optional<Cursor> cursor() const;

  // Draws the bar row and, when open, the drop-down below it.
  void draw_bar(Screen& screen, int x, int y, int width) const;
  void draw_drop_down(Screen& screen, int x, int y) const;

 private:
  struct Place {
    int x;
    int width;
  };
  std::vector<std::size_t> visible_titles() const;
  std::vector<std::size_t> visible_items(std::size_t title) const;
  int title_x(std::size_t title) const;
  Rect drop_down_rect(std::size_t title) const;  // relative to the bar row
  bool usable(std::size_t index) const;
  // Shown, but disabled: pressed, it raises on_refused.
  bool refusable(std::size_t index) const;
  void refuse(std::size_t index);
  void open(std::size_t title);
  void move_title(int step);
  void move_item(int step);

  std::vector<MenuItem> items_;
  int open_ = -1;         // index of the open title
  int highlighted_ = -1;  // index of the highlighted item
};

}  // namespace ui
