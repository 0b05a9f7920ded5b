/*
 * Lets the user edit the title lines of menu.cfg in five text fields and saves them under the
 * file's lock. add_titlebox registers the design with a factory; on loading, the form reads the
 * file, keeps that copy in config_ and fills the fields from it. Enter in the last field or the
 * Save button writes what differs between the copy and the fields, while Esc in a field or the
 * Cancel button writes nothing. Leaving unloads the form and shows the main screen; a save that
 * did not go through keeps the form open.
 */
#include "editors/titlebox.hpp"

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

using C = TitleboxControl;

constexpr ui::Color grey = ui::Color::LightGrey;

// Designated initializers keep the order of ui::ControlDesign.
// clang-format off
constexpr ui::ControlDesign controls[] = {
    {.id = ui::id(C::Text1), .name = "Text1", .kind = ui::Kind::TextBox, .caption = "", .left = 8, .top = 1, .width = 35, .height = 3, .tab_index = 0, .bordered = true, .back = grey},
    {.id = ui::id(C::Text2), .name = "Text2", .kind = ui::Kind::TextBox, .caption = "", .left = 8, .top = 4, .width = 35, .height = 3, .tab_index = 1, .bordered = true, .back = grey},
    {.id = ui::id(C::Text3), .name = "Text3", .kind = ui::Kind::TextBox, .caption = "", .left = 8, .top = 7, .width = 35, .height = 3, .tab_index = 2, .bordered = true, .back = grey},
    {.id = ui::id(C::Text4), .name = "Text4", .kind = ui::Kind::TextBox, .caption = "", .left = 8, .top = 10, .width = 35, .height = 3, .tab_index = 3, .bordered = true, .back = grey},
    {.id = ui::id(C::Text5), .name = "Text5", .kind = ui::Kind::TextBox, .caption = "", .left = 8, .top = 13, .width = 35, .height = 3, .tab_index = 4, .bordered = true, .back = grey},
    {.id = ui::id(C::Label1), .name = "Label1", .kind = ui::Kind::Label, .caption = "Line 1:", .left = 1, .top = 2, .width = 7, .height = 1, .tab_index = 5},
    {.id = ui::id(C::Label2), .name = "Label2", .kind = ui::Kind::Label, .caption = "Line 2:", .left = 1, .top = 5, .width = 7, .height = 1, .tab_index = 6},
    {.id = ui::id(C::Label3), .name = "Label3", .kind = ui::Kind::Label, .caption = "Line 3:", .left = 1, .top = 8, .width = 7, .height = 1, .tab_index = 7},
    {.id = ui::id(C::Label4), .name = "Label4", .kind = ui::Kind::Label, .caption = "Line 4:", .left = 1, .top = 11, .width = 7, .height = 1, .tab_index = 8},
    {.id = ui::id(C::Label5), .name = "Label5", .kind = ui::Kind::Label, .caption = "Line 5:", .left = 1, .top = 14, .width = 7, .height = 1, .tab_index = 9},
    {.id = ui::id(C::Command1), .name = "Command1", .kind = ui::Kind::CommandButton, .caption = "Save", .left = 8, .top = 16, .width = 11, .height = 3, .tab_index = 10},
    {.id = ui::id(C::Command2), .name = "Command2", .kind = ui::Kind::CommandButton, .caption = "Cancel", .left = 25, .top = 16, .width = 11, .height = 3, .tab_index = 11},
};
// clang-format on
static_assert(ui::unique_ids(controls) && ui::unique_tab_indexes(controls) && ui::names_match<C>(controls));

constexpr ui::FormDesign titlebox_design{.name = ui::form_names::Titlebox,
                                         .caption = "Titlebox Editor",
                                         .border = ui::Border::Single,
                                         .left = 16,
                                         .top = 2,
                                         .width = 46,
                                         .height = 21,
                                         .controls = controls};

// Title line n is edited in fields[n - 1]; Enter walks them in this order.
constexpr std::array fields = {C::Text1, C::Text2, C::Text3, C::Text4, C::Text5};
// Loading and saving index fields by line - 1 for each title line, so a title_count that no longer
// matches the fields must stop the build.
static_assert(fields.size() == config::title_count);

class Titlebox final : public ui::Form {
 public:
  Titlebox(ui::Application& app, platform::Services& services) : ui::Form(app, titlebox_design), services_(services) {
    // Wired here, before on_load fills the fields; the handlers capture this, so they may not be
    // called once the form is gone.
    wire_text_fields(*this, fields, {.save = [this] { Command1_Click(); }, .cancel = [this] { Command2_Click(); }});
    button(C::Command1).on_click = [this] { Command1_Click(); };
    button(C::Command2).on_click = [this] { Command2_Click(); };
  }

  void on_load() override {
    centre();
    config_ = config::load(services_.files);
    // Trimming counts as an edit: a title read as "   Office  " is shown as "Office", differs from
    // config_, and is written as "Office" even if nobody touched it.
    for (int line = 1; line <= config::title_count; ++line)
      text_box(fields[static_cast<std::size_t>(line - 1)]).set_text(config::trim(config_.title(line)));
  }

 private:
  // The save: the lines as typed (an emptied one stays empty). Only lines
  // that differ from what was read are written, into the file as it is now,
  // so another editor's save meanwhile is kept. A save given up or failed
  // leaves the lines with what was typed.
  void Command1_Click() {
    const bool saved =
        ui::save_under_lock(app(), services_.files, config::file_name, [&](const platform::FileLock& lock) {
          // Edits go into a copy so that config_ stays what was read; after a save given up, the
          // next try still compares against the same base.
          config::MenuConfig edited = config_;
          for (int line = 1; line <= config::title_count; ++line)
            edited.title(line) = text_box(fields[static_cast<std::size_t>(line - 1)]).text();
          const bool damaged = config::save_changes(services_.files, lock, config_, edited).found_damaged;
          // Reached only with the lock held and after the write, so a save given up while waiting
          // leaves no log line.
          log_save(services_.log, damaged, {{"", "title"}});
        });
    // Must stay the last step, since it unloads this form.
    if (saved) close_to_main_screen(app(), name());
  }

  void Command2_Click() { close_to_main_screen(app(), name()); }

  platform::Services& services_;
  // The file as read by on_load, the base a save compares the fields with.
  config::MenuConfig config_;
};

}  // namespace

void add_titlebox(ui::Application& app, platform::Services& services) {
  // The factory runs after this function has returned and holds services by reference, so services
  // must outlive the application's use of it.
  app.add_form(titlebox_design, [&services](ui::Application& a) { return std::make_unique<Titlebox>(a, services); });
}

}  // namespace editors
