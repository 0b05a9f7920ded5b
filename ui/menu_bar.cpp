/*
 * Keeps a menu as one flat list in design order, where a title owns the rows after it up to the
 * next title. The whole drop-down state is two indexes into that list, the open title and the
 * highlighted item. Keys and presses move these indexes or return the chosen item; running its
 * on_click and closing the menu after a choice are left to the caller, while on_refused is raised
 * here for letters and clicks. Positions are worked out afresh from the visible rows on each call,
 * and drawing, hit testing and the cursor share those sums, so a change to the layout must keep
 * them in step.
 */
#include "ui/menu_bar.hpp"

#include <algorithm>
#include <cctype>

#include "ui/palette.hpp"

namespace ui {

namespace {

constexpr Style bar_style = palette::field;
constexpr Style accelerator_style = palette::accelerator(bar_style.back);
constexpr Style disabled_style = palette::disabled(bar_style.back);
constexpr Style chosen_style = palette::highlight;

// The cast matters: std::tolower is undefined for negative values, which characters above 127 are
// where char is signed.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

}  // namespace

MenuItem::MenuItem(const MenuDesign& design, Host* host)
    : design_(design), host_(host), shortcut_text_(design.shortcut_text) {
  // A tab in the caption separates the shortcut text shown at the right.
  std::string_view caption = design.caption;
  // A caption "Open\tF3" gives the text "Open" and the shortcut text "F3". A shortcut text set in
  // the design wins, but the caption is cut at the tab either way.
  if (const auto tab = caption.find('\t'); tab != std::string_view::npos) {
    if (shortcut_text_.empty()) shortcut_text_ = caption.substr(tab + 1);
    caption = caption.substr(0, tab);
  }
  for (std::size_t i = 0; i < caption.size(); ++i) {
    const char c = caption[i];
    // Only the first "&" with a character after it is a mark; later ones and one at the very end
    // stay in the text. "E&xit" gives the text "Exit", accelerator 'x' and position 1, which is
    // the length of the text so far.
    if (c == '&' && i + 1 < caption.size() && accelerator_ == 0) {
      accelerator_ = lower(caption[i + 1]);
      accelerator_at_ = static_cast<int>(text_.size());
      continue;
    }
    text_ += c;
  }
}

void MenuItem::set_visible(bool visible) {
  visible_ = visible;
  // The whole screen is marked, since hiding a title shifts those to its right and hiding an item
  // changes the size of the drop-down.
  if (host_ != nullptr) host_->invalidate();
}

void MenuItem::set_enabled(bool enabled) {
  enabled_ = enabled;
  if (host_ != nullptr) host_->invalidate();
}

MenuBar::MenuBar(std::span<const MenuDesign> design, Host* host) {
  // The list is filled once here and never grows afterwards, so the item pointers handed out by
  // find(), key() and press() stay good while the bar stays in place. The items keep references to
  // their design rows, which must therefore outlive the bar.
  items_.reserve(design.size());
  for (const MenuDesign& row : design) items_.emplace_back(row, host);
}

MenuItem* MenuBar::find(int id) {
  for (MenuItem& item : items_)
    if (item.id() == id) return &item;
  return nullptr;
}

// The index must be within the list. Should no title come before the item, the walk stops at row 0
// and returns that.
const MenuItem& MenuBar::title_of(std::size_t index) const {
  while (index > 0 && !items_[index].is_title()) --index;
  return items_[index];
}

// Looks at the item alone; whether its title is visible and enabled is for the caller to ask.
bool MenuBar::usable(std::size_t index) const {
  const MenuItem& item = items_[index];
  return item.visible() && item.enabled() && !item.is_separator();
}

// Never true together with usable(). Hidden items and separators are neither, so pressing them
// does nothing.
bool MenuBar::refusable(std::size_t index) const {
  const MenuItem& item = items_[index];
  return item.visible() && !item.enabled() && !item.is_separator();
}

void MenuBar::refuse(std::size_t index) {
  if (items_[index].on_refused) items_[index].on_refused();
}

// Disabled titles are included, as they still take up room on the bar; callers that open a title
// check enabled() themselves.
std::vector<std::size_t> MenuBar::visible_titles() const {
  std::vector<std::size_t> titles;
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (items_[i].is_title() && items_[i].visible()) titles.push_back(i);
  return titles;
}

// Separators and disabled items count too, because each takes a row. The position in this list is
// the row inside the box, which press(), cursor() and draw_drop_down() rely on.
std::vector<std::size_t> MenuBar::visible_items(std::size_t title) const {
  std::vector<std::size_t> rows;
  for (std::size_t i = title + 1; i < items_.size() && !items_[i].is_title(); ++i)
    if (items_[i].visible()) rows.push_back(i);
  return rows;
}

// Each title takes its text plus a blank on either side, and the result is where the text starts.
// With "File" and "Edit", File is at 1 and Edit at 1 + 4 + 2 = 7.
int MenuBar::title_x(std::size_t title) const {
  int x = 1;
  for (std::size_t i : visible_titles()) {
    if (i == title) return x;
    x += static_cast<int>(items_[i].text().size()) + 2;
  }
  return x;
}

Rect MenuBar::drop_down_rect(std::size_t title) const {
  int width = 0;
  for (std::size_t i : visible_items(title)) {
    const MenuItem& item = items_[i];
    int w = static_cast<int>(item.text().size());
    // The 3 is the least gap between text and shortcut. "Save" with "F2" needs 4 + 3 + 2 = 9
    // cells, and the border and a blank on each side make the box 13 wide.
    if (!item.shortcut_text().empty()) w += 3 + static_cast<int>(item.shortcut_text().size());
    width = std::max(width, w);
  }
  return {title_x(title) - 1, 1, width + 4, static_cast<int>(visible_items(title).size()) + 2};
}

void MenuBar::open(std::size_t title) {
  open_ = static_cast<int>(title);
  // Cleared first, so that a drop-down with no usable item opens without a highlight instead of
  // keeping an index from another title.
  highlighted_ = -1;
  for (std::size_t i : visible_items(title))
    if (usable(i)) {
      highlighted_ = static_cast<int>(i);
      break;
    }
}

bool MenuBar::open_by_accelerator(char letter) {
  for (std::size_t i : visible_titles())
    if (items_[i].enabled() && items_[i].accelerator() == lower(letter)) {
      open(i);
      return true;
    }
  return false;
}

bool MenuBar::open_first() {
  for (std::size_t i : visible_titles())
    if (items_[i].enabled()) {
      open(i);
      return true;
    }
  return false;
}

MenuItem* MenuBar::shortcut_item(Key key) {
  if (key == Key::None || key == Key::Char) return nullptr;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    // The search goes on past an item that cannot be used, so several items may share a key and
    // the first usable one under a usable title gets it.
    if (items_[i].is_title() || items_[i].shortcut() != key || !usable(i)) continue;
    const MenuItem& title = title_of(i);
    if (title.visible() && title.enabled()) return &items_[i];
  }
  return nullptr;
}

MenuItem* MenuBar::disabled_shortcut_item(Key key) {
  if (key == Key::None || key == Key::Char) return nullptr;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].is_title() || items_[i].shortcut() != key || !refusable(i)) continue;
    // Unlike shortcut_item(), this asks only that the title be visible; a disabled title does not
    // stop the refusal.
    if (title_of(i).visible()) return &items_[i];
  }
  return nullptr;
}

void MenuBar::move_title(int step) {
  std::vector<std::size_t> titles;
  for (std::size_t i : visible_titles())
    if (items_[i].enabled()) titles.push_back(i);
  if (titles.empty()) return;
  const auto here = std::find(titles.begin(), titles.end(), static_cast<std::size_t>(open_));
  const std::ptrdiff_t n = std::ssize(titles);
  const std::ptrdiff_t at = here == titles.end() ? 0 : here - titles.begin();
  // Adding n keeps the remainder from going negative: with three titles, a step of -1 from the
  // first gives (0 - 1 + 3) % 3 = 2, the last. open() also moves the highlight to the new title's
  // first usable item.
  open(titles[static_cast<std::size_t>((at + step + n) % n)]);
}

void MenuBar::move_item(int step) {
  std::vector<std::size_t> rows;
  for (std::size_t i : visible_items(static_cast<std::size_t>(open_)))
    if (usable(i)) rows.push_back(i);
  if (rows.empty()) return;
  const auto here = std::find(rows.begin(), rows.end(), static_cast<std::size_t>(highlighted_));
  const std::ptrdiff_t n = std::ssize(rows);
  // With no highlight among the usable rows, Down starts from -1 and lands on the first row, while
  // Up starts from 0 and wraps to the last.
  const std::ptrdiff_t at = here == rows.end() ? (step > 0 ? -1 : 0) : here - rows.begin();
  highlighted_ = static_cast<int>(rows[static_cast<std::size_t>((at + step + n) % n)]);
}

// A null result does not tell a key that was handled from one that was ignored; while the menu is
// open the dispatcher passes neither on to the form.
MenuItem* MenuBar::key(const Event& event) {
  if (!is_open()) return nullptr;
  switch (event.key) {
    case Key::Escape:
    case Key::F10: close(); return nullptr;
    case Key::Left: move_title(-1); return nullptr;
    case Key::Right: move_title(1); return nullptr;
    case Key::Up: move_item(-1); return nullptr;
    case Key::Down: move_item(1); return nullptr;
    case Key::Enter:
      // Asked again because the item may have been hidden or disabled since it was highlighted.
      if (highlighted_ >= 0 && usable(static_cast<std::size_t>(highlighted_)))
        return &items_[static_cast<std::size_t>(highlighted_)];
      return nullptr;
    case Key::Char:
      if (event.alt) {
        open_by_accelerator(static_cast<char>(event.ch));
        return nullptr;
      }
      // Usable items are tried before any disabled one, so where two share a letter the enabled
      // one is chosen even if it stands lower. A refusal leaves the drop-down open.
      for (std::size_t i : visible_items(static_cast<std::size_t>(open_)))
        if (usable(i) && items_[i].accelerator() != 0 && items_[i].accelerator() == lower(static_cast<char>(event.ch)))
          return &items_[i];
      for (std::size_t i : visible_items(static_cast<std::size_t>(open_)))
        if (refusable(i) && items_[i].accelerator() != 0 &&
            items_[i].accelerator() == lower(static_cast<char>(event.ch))) {
          refuse(i);
          break;
        }
      return nullptr;
    default: return nullptr;
  }
}

MenuItem* MenuBar::press(int x, int y, bool& inside) {
  inside = true;
  if (y == 0) {
    for (std::size_t i : visible_titles()) {
      // The blanks beside the text belong to the title, the same cells that draw_bar() fills.
      const int tx = title_x(i) - 1;
      if (x >= tx && x < tx + static_cast<int>(items_[i].text().size()) + 2) {
        // A press on the open title closes it. A disabled title changes nothing, so another
        // drop-down stays open.
        if (open_ == static_cast<int>(i)) {
          close();
        } else if (items_[i].enabled()) {
          open(i);
        }
        return nullptr;
      }
    }
    close();
    return nullptr;
  }
  if (is_open()) {
    const Rect box = drop_down_rect(static_cast<std::size_t>(open_));
    if (box.contains(x, y)) {
      const auto rows = visible_items(static_cast<std::size_t>(open_));
      // Row 0 is the bar and row 1 the top border, so y = 2 gives 2 - 1 - 1 = 0, the first item.
      // The borders above and below give -1 and rows.size(), which the next check turns away.
      const int row = y - box.top - 1;
      if (row < 0 || row >= static_cast<int>(rows.size())) return nullptr;
      const std::size_t at = rows[static_cast<std::size_t>(row)];
      if (usable(at)) return &items_[at];
      if (refusable(at)) refuse(at);
      return nullptr;
    }
  }
  // The press closes the menu and, with inside false, the dispatcher goes on to the control under
  // it.
  inside = false;
  close();
  return nullptr;
}

std::optional<Cursor> MenuBar::cursor() const {
  if (!is_open()) return std::nullopt;
  const auto title = static_cast<std::size_t>(open_);
  const Rect box = drop_down_rect(title);
  const auto rows = visible_items(title);
  const auto at = std::find(rows.begin(), rows.end(), static_cast<std::size_t>(highlighted_));
  // No highlight, or one whose item has since been hidden, puts the cursor on the title.
  if (highlighted_ < 0 || at == rows.end()) return Cursor{title_x(title), 0, false};
  return Cursor{box.left + 2, box.top + 1 + static_cast<int>(at - rows.begin()), false};
}

void MenuBar::draw_bar(Screen& screen, int x, int y, int width) const {
  screen.fill({x, y, width, 1}, bar_style);
  for (std::size_t i : visible_titles()) {
    const MenuItem& title = items_[i];
    const int tx = x + title_x(i);
    const bool is_open_title = open_ == static_cast<int>(i);
    const Style s = is_open_title ? chosen_style : title.enabled() ? bar_style : disabled_style;
    screen.fill({tx - 1, y, static_cast<int>(title.text().size()) + 2, 1}, s);
    screen.text(tx, y, title.text(), s);
    // Drawn over the text just written. An open or disabled title keeps one style throughout, its
    // letter not picked out.
    if (title.accelerator_position() >= 0 && !is_open_title && title.enabled())
      screen.put(tx + title.accelerator_position(), y,
                 static_cast<std::uint8_t>(title.text()[static_cast<std::size_t>(title.accelerator_position())]),
                 accelerator_style);
  }
}

void MenuBar::draw_drop_down(Screen& screen, int x, int y) const {
  if (!is_open()) return;
  const Rect r = drop_down_rect(static_cast<std::size_t>(open_));
  const Rect box{x + r.left, y + r.top, r.width, r.height};
  screen.fill(box, bar_style);
  screen.box(box, Border::Single, bar_style);
  int row = box.top + 1;
  for (std::size_t i : visible_items(static_cast<std::size_t>(open_))) {
    const MenuItem& item = items_[i];
    if (item.is_separator()) {
      // The end pieces replace the side borders on this row, so the rule between them spans two
      // cells less than the box.
      screen.put(box.left, row, glyph::single_lt, bar_style);
      screen.rule(box.left + 1, row, box.width - 2, bar_style);
      screen.put(box.left + box.width - 1, row, glyph::single_rt, bar_style);
      ++row;
      continue;
    }
    const bool chosen = highlighted_ == static_cast<int>(i);
    const Style s = chosen ? chosen_style : item.enabled() ? bar_style : disabled_style;
    screen.fill({box.left + 1, row, box.width - 2, 1}, s);
    screen.text(box.left + 2, row, item.text(), s);
    if (item.accelerator_position() >= 0 && !chosen && item.enabled())
      screen.put(box.left + 2 + item.accelerator_position(), row,
                 static_cast<std::uint8_t>(item.text()[static_cast<std::size_t>(item.accelerator_position())]),
                 accelerator_style);
    // Set against the right, with one blank before the border: in a box 13 wide, "F2" starts at
    // column 13 - 2 - 2 = 9.
    if (!item.shortcut_text().empty())
      screen.text(box.left + box.width - 2 - static_cast<int>(item.shortcut_text().size()), row, item.shortcut_text(),
                  s);
    ++row;
  }
}

}  // namespace ui
