/*
 * Lets the user change one entry of one menu in three stages: choose a menu, choose one of its
 * entries, edit the four texts. One list serves the first two stages, and its rows are replaced as
 * the stage moves on. The buttons and boxes of the stages share places on the form and are shown
 * in turn. The configuration is read once, when the form loads, and is not changed afterwards,
 * because a save compares the edited copy with it to find what the user changed. A save that goes
 * through, and a cancel, both go back to the main screen.
 */
#include "editors/editbox.hpp"

#include <array>
#include <memory>
#include <string>

#include "config/menu_config.hpp"
#include "config/text.hpp"
#include "editors/fields.hpp"
#include "ui/form_names.hpp"
#include "ui/save_lock.hpp"

namespace editors {

namespace {

using C = EditboxControl;

constexpr ui::Color grey = ui::Color::LightGrey;

// Designated initializers keep the order of ui::ControlDesign.
// clang-format off
constexpr ui::ControlDesign controls[] = {
    {.id = ui::id(C::Label1), .name = "Label1", .kind = ui::Kind::Label, .caption = "Name:", .left = 1, .top = 5, .width = 6, .height = 1, .tab_index = 0},
    {.id = ui::id(C::Label10), .name = "Label10", .kind = ui::Kind::Label, .caption = "", .left = 41, .top = 1, .width = 35, .height = 3, .tab_index = 7, .bordered = true, .back = grey},
    {.id = ui::id(C::Label11), .name = "Label11", .kind = ui::Kind::Label, .caption = "", .left = 7, .top = 1, .width = 33, .height = 3, .tab_index = 8, .bordered = true, .back = grey},
    {.id = ui::id(C::Frame3), .name = "Frame3", .kind = ui::Kind::Frame, .left = 7, .top = 4, .width = 33, .height = 3, .tab_index = 9, .back = grey},
    {.id = ui::id(C::Label2), .name = "Label2", .kind = ui::Kind::Label, .caption = "Path:", .left = 1, .top = 8, .width = 6, .height = 1, .tab_index = 1},
    {.id = ui::id(C::Label3), .name = "Label3", .kind = ui::Kind::Label, .caption = "File:", .left = 1, .top = 11, .width = 6, .height = 1, .tab_index = 2},
    {.id = ui::id(C::SelectMenu), .name = "SelectMenu", .kind = ui::Kind::ListBox, .left = 41, .top = 4, .width = 35, .height = 12, .tab_index = 3, .back = grey},
    {.id = ui::id(C::Label4), .name = "Label4", .kind = ui::Kind::Label, .caption = "Menu:", .left = 1, .top = 2, .width = 6, .height = 1, .tab_index = 4},
    {.id = ui::id(C::Frame4), .name = "Frame4", .kind = ui::Kind::Frame, .left = 7, .top = 7, .width = 33, .height = 3, .tab_index = 10, .back = grey},
    {.id = ui::id(C::Frame5), .name = "Frame5", .kind = ui::Kind::Frame, .left = 7, .top = 10, .width = 33, .height = 3, .tab_index = 11, .back = grey},
    {.id = ui::id(C::Command5), .name = "Command5", .kind = ui::Kind::CommandButton, .caption = "OK", .left = 9, .top = 14, .width = 11, .height = 3, .tab_index = 5},
    {.id = ui::id(C::Command6), .name = "Command6", .kind = ui::Kind::CommandButton, .caption = "OK", .left = 9, .top = 14, .width = 11, .height = 3, .tab_index = 12, .visible = false, .enabled = false},
    {.id = ui::id(C::Command4), .name = "Command4", .kind = ui::Kind::CommandButton, .caption = "Save", .left = 9, .top = 14, .width = 11, .height = 3, .tab_index = 13, .visible = false, .enabled = false},
    {.id = ui::id(C::Command7), .name = "Command7", .kind = ui::Kind::CommandButton, .caption = "Cancel", .left = 26, .top = 14, .width = 11, .height = 3, .tab_index = 6},
    {.id = ui::id(C::Text1), .name = "Text1", .kind = ui::Kind::TextBox, .caption = "", .left = 7, .top = 1, .width = 33, .height = 3, .tab_index = 14, .bordered = true, .back = grey, .visible = false, .enabled = false},
    {.id = ui::id(C::Text2), .name = "Text2", .kind = ui::Kind::TextBox, .caption = "", .left = 7, .top = 4, .width = 33, .height = 3, .tab_index = 15, .bordered = true, .back = grey, .visible = false, .enabled = false},
    {.id = ui::id(C::Text3), .name = "Text3", .kind = ui::Kind::TextBox, .caption = "", .left = 7, .top = 7, .width = 33, .height = 3, .tab_index = 16, .bordered = true, .back = grey, .visible = false, .enabled = false},
    {.id = ui::id(C::Text4), .name = "Text4", .kind = ui::Kind::TextBox, .caption = "", .left = 7, .top = 10, .width = 33, .height = 3, .tab_index = 17, .bordered = true, .back = grey, .visible = false, .enabled = false},
};
// clang-format on
static_assert(ui::unique_ids(controls) && ui::unique_tab_indexes(controls) && ui::names_match<C>(controls));

// The form is made from this design, and add_editbox registers it under the name given here.
constexpr ui::FormDesign editbox_design{.name = ui::form_names::Editbox,
                                        .caption = "Editor",
                                        .border = ui::Border::Double,
                                        .left = 0,
                                        .top = 3,
                                        .width = 79,
                                        .height = 19,
                                        .controls = controls};

// The four fields in the order Enter walks them.
constexpr std::array fields = {C::Text1, C::Text2, C::Text3, C::Text4};
// The boxes that stand in the fields' places until an entry is chosen.
constexpr std::array placeholders = {C::Label11, C::Frame3, C::Frame4, C::Frame5};

// What the list holds and what Enter in it does.
enum class Stage { Menu, Entry, Field };

// The stage decides which members mean something: menu_ holds a choice from Stage::Entry on,
// entry_ only in Stage::Field. The stages run forward only, so going back to another menu means
// leaving the form and opening it again.
class Editbox final : public ui::Form {
 public:
  // The handlers keep a pointer to this object, so it must stay at its address once they are set.
  // services is held by reference and must outlive the form.
  Editbox(ui::Application& app, platform::Services& services) : ui::Form(app, editbox_design), services_(services) {
    auto& list = list_box(C::SelectMenu);
    list.on_got_focus = [this] { SelectMenu_GotFocus(); };
    list.on_click = [this] { SelectMenu_Click(); };
    list.on_key_press = [this](int& key) { SelectMenu_KeyPress(key); };
    button(C::Command5).on_click = [this] { Command5_Click(); };
    button(C::Command6).on_click = [this] { Command6_Click(); };
    button(C::Command4).on_click = [this] { Command4_Click(); };
    button(C::Command7).on_click = [this] { Command7_Click(); };
    // Binds the four boxes as one group. Enter in the last box saves and Escape cancels, through
    // the same methods as the buttons.
    wire_text_fields(*this, fields, {.save = [this] { Command4_Click(); }, .cancel = [this] { Command7_Click(); }});
  }

  void on_load() override {
    centre();
    // An error here goes to the caller and leaves the list empty.
    config_ = config::load(services_.files);
    auto& list = list_box(C::SelectMenu);
    // Names are trimmed for the list only; config_ keeps their blanks. Menu m stands in row m - 1,
    // which the choice below relies on.
    for (int m = 1; m <= config::menu_count; ++m) list.add_item(config::trim(config_.menu(m).name));
  }

 private:
  // Coming back to the list puts the highlight on its first row again, whatever row was chosen
  // before. The check keeps row 0 from being asked of an empty list.
  void SelectMenu_GotFocus() {
    auto& list = list_box(C::SelectMenu);
    if (list.list_count() > 0) list.set_list_index(0);
  }

  // Runs when the highlight moves as well, also when code moves it, so the box above the list
  // follows the current row.
  void SelectMenu_Click() { label(C::Label10).set_caption(list_box(C::SelectMenu).text()); }

  // Takes the key by value, so the key itself is passed on unchanged.
  void SelectMenu_KeyPress(int key) {
    if (key == ui::ascii::escape) {
      Command7_Click();
    } else if (key == ui::ascii::enter) {
      // In the field stage too: its one blank row chooses entry 1 again,
      // which loads the fields afresh and drops what was typed.
      if (stage_ == Stage::Menu) {
        Command5_Click();
      } else {
        Command6_Click();
      }
    }
  }

  // The menu choice: the list now holds the highlighted menu's entries.
  void Command5_Click() {
    auto& list = list_box(C::SelectMenu);
    const int row = list.list_index();
    if (row < 0) return;  // nothing highlighted: nothing to choose
    // Rows count from 0 and menus from 1: row 2 is menu 3. The row has to be read before the list
    // is cleared below.
    menu_ = row + 1;
    stage_ = Stage::Entry;
    label(C::Label11).set_caption(config_.menu(menu_).name);
    list.clear();
    // Must come before the highlight is set below, which puts the first entry's name into this
    // label. In the other order that name would be wiped.
    label(C::Label10).set_caption("");
    for (int e = 1; e <= config::entry_count; ++e) list.add_item(config_.entry(menu_, e).name);
    list.set_list_index(0);
    show(C::Command4, false);
    show(C::Command5, false);
    // Takes the place of Command5 on the form, so the user sees one OK button that now chooses an
    // entry.
    show(C::Command6, true);
  }

  // The entry choice: the four fields take the places of the boxes.
  void Command6_Click() {
    auto& list = list_box(C::SelectMenu);
    const int row = list.list_index();
    if (row < 0) return;  // nothing highlighted: nothing to choose
    show(C::Command4, false);
    show(C::Command5, false);
    for (C field : fields) show(field, true);
    text_box(C::Text1).set_text(config_.menu(menu_).name);
    for (C box : placeholders) show(box, false);
    // In the field stage the list has a single row, so this gives entry 1, while menu_ keeps its
    // value.
    entry_ = row + 1;
    const config::Entry& entry = config_.entry(menu_, entry_);
    text_box(C::Text2).set_text(entry.name);
    list.clear();
    label(C::Label10).set_caption("");
    text_box(C::Text3).set_text(entry.path);
    text_box(C::Text4).set_text(entry.program);
    // Keeps the list from being empty. The row is not highlighted until the list gets the focus.
    list.add_item(" ");
    show(C::Command4, true);
    show(C::Command6, false);
    stage_ = Stage::Field;
    // Comes last, when the box is visible and filled, because getting the focus selects the whole
    // text for typing over.
    text_box(C::Text1).set_focus();
  }

  // The save: an empty field is stored as one blank. Of the four items only
  // those that differ from what was read are written, into the file as it is
  // now, so another editor's save meanwhile is kept. A save given up or
  // failed leaves the fields with what was typed.
  void Command4_Click() {
    // Before the field stage the boxes do not hold an entry yet, and saving them would overwrite
    // stored texts.
    if (stage_ != Stage::Field) return;
    const bool saved =
        ui::save_under_lock(app(), services_.files, config::file_name, [&](const platform::FileLock& lock) {
          // Done only once the lock is held, so a save given up while waiting leaves an emptied
          // field empty. An item that was read as empty becomes one blank here, and so counts as
          // changed.
          for (C field : fields) {
            auto& box = text_box(field);
            if (box.text().empty()) box.set_text(" ");
          }
          // The edits go into a copy. config_ stays as read, so a second try after a failure still
          // compares with the right texts.
          config::MenuConfig edited = config_;
          edited.menu(menu_).name = text_box(C::Text1).text();
          config::Entry& entry = edited.entry(menu_, entry_);
          entry.name = text_box(C::Text2).text();
          entry.path = text_box(C::Text3).text();
          entry.program = text_box(C::Text4).text();
          const bool damaged = config::save_changes(services_.files, lock, config_, edited).found_damaged;
          // Reached only when the write went through, since an error leaves the lambda before this
          // line.
          log_save(services_.log, damaged, {{"menu", config::trim(edited.menu(menu_).name)}, {"entry", entry.name}});
        });
    if (saved) close_to_main_screen(app(), name());
  }

  void Command7_Click() { close_to_main_screen(app(), name()); }

  // Sets both properties together, so a hidden control cannot take keys or focus. The name control
  // is qualified with this because the local variable hides the method of the same name.
  void show(C id, bool shown) {
    auto& control = this->control(id);
    control.set_visible(shown);
    control.set_enabled(shown);
  }

  platform::Services& services_;
  // The file as it was read when the form loaded, and the base for finding changes. Editing it in
  // place would make a save see no difference and write nothing.
  config::MenuConfig config_;
  Stage stage_ = Stage::Menu;
  int menu_ = 1;   // the chosen menu, 1 to 10
  int entry_ = 1;  // the chosen entry, 1 to 10
};

}  // namespace

void add_editbox(ui::Application& app, platform::Services& services) {
  // The factory keeps a reference to services, which must live as long as the application can open
  // the form. Each form it makes starts in the menu stage and reads the file anew.
  app.add_form(editbox_design, [&services](ui::Application& a) { return std::make_unique<Editbox>(a, services); });
}

}  // namespace editors
