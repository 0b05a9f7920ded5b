/*
 * Shows the main screen, a clock, titles and a list that holds either the menu names or one menu's
 * entries. The current level decides which of the two a row means, so opening a menu and going
 * back change the level, the buttons, the visible menu items and the list together. Loading the
 * form reads the configuration that all of these use. Launching an entry writes a script and ends
 * the program with status 0, and the session loop then runs that script. The design tables give
 * the layout, and the constructor ties each control to its handler.
 */
#include "mainscreen/form1.hpp"

#include <array>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "config/menu_config.hpp"
#include "config/text.hpp"
#include "mainscreen/clock_format.hpp"
#include "mainscreen/launch.hpp"
#include "platform/error.hpp"
#include "ui/form_names.hpp"

namespace mainscreen {

namespace {

using C = Form1Control;
using M = Form1Menu;

constexpr ui::Color grey = ui::Color::LightGrey;
constexpr ui::Align centred = ui::Align::Centre;

// Designated initializers keep the order of ui::ControlDesign.
// clang-format off
constexpr ui::ControlDesign controls[] = {
    {.id = ui::id(C::lblTime), .name = "lblTime", .kind = ui::Kind::Label, .caption = " Time:", .left = 34, .top = 0, .width = 12, .height = 1},
    {.id = ui::id(C::lblDate), .name = "lblDate", .kind = ui::Kind::Label, .caption = " Date:", .left = 29, .top = 1, .width = 22, .height = 1},
    {.id = ui::id(C::Frame1), .name = "Frame1", .kind = ui::Kind::Frame, .left = 2, .top = 2, .width = 28, .height = 9, .back = grey},
    {.id = ui::id(C::Label5), .name = "Label5", .kind = ui::Kind::Label, .left = 3, .top = 4, .width = 26, .height = 1, .align = centred, .back = grey},
    {.id = ui::id(C::Label6), .name = "Label6", .kind = ui::Kind::Label, .left = 3, .top = 5, .width = 26, .height = 1, .align = centred, .back = grey},
    {.id = ui::id(C::Label7), .name = "Label7", .kind = ui::Kind::Label, .left = 3, .top = 6, .width = 26, .height = 1, .align = centred, .back = grey},
    {.id = ui::id(C::Label8), .name = "Label8", .kind = ui::Kind::Label, .left = 3, .top = 7, .width = 26, .height = 1, .align = centred, .back = grey},
    {.id = ui::id(C::Label9), .name = "Label9", .kind = ui::Kind::Label, .left = 3, .top = 8, .width = 26, .height = 1, .align = centred, .back = grey},
    {.id = ui::id(C::Frame2), .name = "Frame2", .kind = ui::Kind::Frame, .left = 2, .top = 11, .width = 28, .height = 6, .back = grey},
    {.id = ui::id(C::Label1), .name = "Label1", .kind = ui::Kind::Label, .left = 3, .top = 12, .width = 26, .height = 1, .align = centred, .back = grey},
    {.id = ui::id(C::Label2), .name = "Label2", .kind = ui::Kind::Label, .left = 3, .top = 13, .width = 26, .height = 1, .align = centred, .back = grey},
    {.id = ui::id(C::Label3), .name = "Label3", .kind = ui::Kind::Label, .left = 3, .top = 14, .width = 26, .height = 1, .align = centred, .back = grey},
    {.id = ui::id(C::Label10), .name = "Label10", .kind = ui::Kind::Label, .left = 33, .top = 2, .width = 44, .height = 3, .align = centred, .bordered = true, .back = grey},
    {.id = ui::id(C::SelectMenu), .name = "SelectMenu", .kind = ui::Kind::ListBox, .left = 33, .top = 5, .width = 44, .height = 12, .tab_index = 0, .back = grey},
    {.id = ui::id(C::Command1), .name = "Command1", .kind = ui::Kind::CommandButton, .caption = "Select", .left = 49, .top = 17, .width = 12, .height = 3, .tab_index = 15},
    {.id = ui::id(C::Command2), .name = "Command2", .kind = ui::Kind::CommandButton, .caption = "Main Menu", .left = 13, .top = 17, .width = 12, .height = 3, .tab_index = 16, .visible = false, .enabled = false},
    {.id = ui::id(C::Command3), .name = "Command3", .kind = ui::Kind::CommandButton, .caption = "Select", .left = 30, .top = 17, .width = 12, .height = 3, .tab_index = 17, .visible = false, .enabled = false},
    {.id = ui::id(C::tmrClockTick), .name = "tmrClockTick", .kind = ui::Kind::Timer, .interval_ms = 2, .each_second = true},
};
// clang-format on
static_assert(ui::unique_ids(controls) && ui::unique_tab_indexes(controls) && ui::names_match<C>(controls));

// clang-format off
constexpr ui::MenuDesign menu_bar[] = {
    {.id = ui::id(M::EditPull), .name = "EditPull", .caption = "&Edit"},
    {.id = ui::id(M::AddPull), .name = "AddPull", .caption = "&Add/Edit Entry", .level = 1},
    {.id = ui::id(M::EdPull), .name = "EdPull", .caption = "&Edit Title Box", .level = 1},
    {.id = ui::id(M::DosPull), .name = "DosPull", .caption = "&DOS"},
    {.id = ui::id(M::FDPull), .name = "FDPull", .caption = "&Format Disk", .level = 1},
    {.id = ui::id(M::PassPull), .name = "PassPull", .caption = "&Password"},
    {.id = ui::id(M::ChPass), .name = "ChPass", .caption = "&Change Password", .level = 1},
    {.id = ui::id(M::ExPull), .name = "ExPull", .caption = "E&xit"},
    {.id = ui::id(M::about), .name = "about", .caption = "&About Menu Program", .level = 1},
    {.id = ui::id(M::seperate), .name = "seperate", .caption = "-", .level = 1},
    {.id = ui::id(M::ShPull), .name = "ShPull", .caption = "&Shell to DOS", .level = 1, .shortcut = ui::Key::F4, .shortcut_text = "F4"},
    {.id = ui::id(M::EPull), .name = "EPull", .caption = "&Exit", .level = 1, .shortcut = ui::Key::F3, .shortcut_text = "F3"},
};
// clang-format on

static_assert(ui::names_match<M>(menu_bar));

// The name is the key under which the form is registered, shown and unloaded, so those calls must
// keep using the same constant.
constexpr ui::FormDesign form1_design{.name = ui::form_names::Form1,
                                      .caption = "M A I N  M E N U ",
                                      .border = ui::Border::Double,
                                      .left = 0,
                                      .top = 2,
                                      .width = 80,
                                      .height = 23,
                                      .controls = controls,
                                      .menu = menu_bar};

// The list shows the ten menu names at this level, a menu's entries at 1 to 10.
constexpr int top_level = 77;

// Line i goes to banner_labels[i], so the two arrays must keep the same length and order.
constexpr std::array<std::string_view, 3> banner = {" Zelt Menu ", " Standard Edition ", " Version 2.11 "};
constexpr std::string_view time_pattern_first = "h:mm:ss";
constexpr std::string_view time_pattern_second = " AM/PM";
constexpr std::string_view date_pattern = " mmmm d, yyyy";
// Replaces the design's caption after the first return from a menu; its blank stands in front,
// where the design's stands at the end.
constexpr std::string_view caption_after_return = " M A I N  M E N U";

// What the top level hides while a menu's entries are listed.
constexpr std::array top_level_menu = {M::EditPull, M::DosPull, M::PassPull, M::ShPull, M::seperate, M::EPull};
constexpr std::array title_labels = {C::Label5, C::Label6, C::Label7, C::Label8, C::Label9};
constexpr std::array banner_labels = {C::Label1, C::Label2, C::Label3};

// Between events level_ and the list's content must agree, because handlers turn a row into a menu
// or an entry by level_ alone.
class Form1 final : public ui::Form {
 public:
  // The handlers capture this and look up the state when they run, so they can be set before
  // on_load has read anything. The lockdown is read here and not kept: its effect lives on in the
  // disabled items.
  Form1(ui::Application& app, platform::Services& services, password::StoredPassword& stored, const Lockdown& lockdown,
        std::string launch_script_path)
      : ui::Form(app, form1_design),
        services_(services),
        stored_(stored),
        launch_script_path_(std::move(launch_script_path)) {
    auto& list = list_box(C::SelectMenu);
    list.on_click = [this] { SelectMenu_Click(); };
    list.on_got_focus = [this] { SelectMenu_GotFocus(); };
    list.on_key_press = [this](int& key) { SelectMenu_KeyPress(key); };
    button(C::Command1).on_click = [this] { open_menu(); };
    button(C::Command1).on_key_press = [this](int& key) { escape_returns(key); };
    button(C::Command2).on_click = [this] { return_to_top(); };
    button(C::Command2).on_key_press = [this](int& key) { escape_returns(key); };
    button(C::Command3).on_click = [this] { launch(); };
    timer(C::tmrClockTick).on_timer = [this] { tmrClockTick_Timer(); };

    menu(M::AddPull).on_click = [this] { AddPull_Click(); };
    menu(M::EdPull).on_click = [this] { EdPull_Click(); };
    menu(M::FDPull).on_click = [this] { show_afresh(ui::form_names::Format); };
    menu(M::ChPass).on_click = [this] { show_afresh(ui::form_names::Chpform); };
    menu(M::about).on_click = [this] { this->app().show(ui::form_names::AboutBox); };
    menu(M::ShPull).on_click = [this] { ShPull_Click(); };
    menu(M::EPull).on_click = [this] { this->app().end(0); };
    // A disabled item's click and shortcut never reach its handler; the press is logged as refused.
    const std::tuple<M, bool, std::string_view> locked[] = {{M::ShPull, lockdown.shell, "shell"},
                                                            {M::AddPull, lockdown.editors, "editors"},
                                                            {M::EdPull, lockdown.editors, "editors"},
                                                            {M::ChPass, lockdown.password, "password"},
                                                            {M::FDPull, lockdown.format, "format"}};
    // One flag can lock several items, as editors does for both AddPull and EdPull. An item whose
    // flag is off keeps its normal state and gets no refusal handler.
    for (const auto& [item, off, turned_off] : locked) {
      if (!off) continue;
      ui::MenuItem& shown = menu(item);
      shown.set_enabled(false);
      // The item's text is read at the time of the refusal, while the name of the lockdown is
      // fixed now.
      shown.on_refused = [this, &shown, by = std::string(turned_off)] {
        services_.log.log(platform::LogFacility::User, "refused", {{"item", shown.text()}, {"lockdown", by}});
      };
    }
  }

  // The configuration must be loaded before the list and the titles, which are filled from it. The
  // clock handler is called directly so that the labels hold a time before the first tick.
  void on_load() override {
    centre();
    level_ = top_level;
    tmrClockTick_Timer();
    for (std::size_t i = 0; i < banner.size(); ++i) label(banner_labels[i]).set_caption(std::string(banner[i]));
    config_ = config::load(services_.files);
    list_menu_names();
    // Title lines count from 1 and the array from 0, so title_count must not exceed the number of
    // title labels.
    for (int line = 1; line <= config::title_count; ++line)
      label(title_labels[static_cast<std::size_t>(line - 1)]).set_caption(config::trim(config_.title(line)));
    // stored_ refers to the caller's object, so each load of this form refreshes the password for
    // whoever else holds it.
    stored_.load(services_.files);
  }

 private:
  void tmrClockTick_Timer() {
    // The assignment starts the pattern afresh; appending alone would make it longer at every
    // tick. The joined pattern holds AM/PM, which turns the hour to 12-hour form: 15:04:09 reads
    // 3:04:09 PM.
    time_pattern_ = std::string(time_pattern_first);
    time_pattern_ += time_pattern_second;
    const platform::LocalTime now = services_.clock.now();  // one instant for both, also at midnight
    label(C::lblTime).set_caption(format_clock(time_pattern_, now));
    label(C::lblDate).set_caption(format_clock(date_pattern, now));
  }

  void SelectMenu_Click() { label(C::Label10).set_caption(list_box(C::SelectMenu).text()); }

  // Focus puts the highlight back on the first row, wherever it was before; an empty list has no
  // row 0 to select.
  void SelectMenu_GotFocus() {
    auto& list = list_box(C::SelectMenu);
    if (list.list_count() > 0) list.set_list_index(0);
  }

  // Enter does what the visible Select button does at this level. Escape at the top level is
  // harmless to the level but still refills the list and highlights its first row.
  void SelectMenu_KeyPress(int key) {
    if (key == ui::ascii::enter) {
      if (level_ == top_level) {
        open_menu();
      } else {
        launch();
      }
    } else if (key == ui::ascii::escape) {
      return_to_top();
    }
  }

  // Takes the key by value, so the caller's key is left unchanged.
  void escape_returns(int key) {
    if (key == ui::ascii::escape) return_to_top();
  }

  // The configuration is read in on_load alone, so this form is unloaded here and its next opening
  // reads what the editor has saved.
  void AddPull_Click() {
    app().show(ui::form_names::Editbox);
    app().show_exclusive(ui::form_names::PassForm);
    app().unload(name());
  }

  void EdPull_Click() {
    app().unload(name());
    app().show(ui::form_names::Titlebox);
    app().show_exclusive(ui::form_names::PassForm);
  }

  // A screen left covered under this one, still loaded, opens as a new one,
  // as every opening does: what was typed into it before is gone.
  void show_afresh(std::string_view form) {
    app().unload(form);
    app().show(form);
  }

  // The use of the shell is logged first, before the form is unloaded and the interpreter takes
  // over.
  void ShPull_Click() {
    services_.log.log(platform::LogFacility::User, "shell");
    app().unload(name());
    platform::CommandInterpreter& interpreter = services_.interpreter;
    // Runs between the unload and the show, so no main screen is loaded while the shell is open.
    app().run_outside([&interpreter] { interpreter.run_interactive(); });
    // A new instance: the whole start-up runs again.
    app().show(ui::form_names::Form1);
  }

  // Changes visibility and leaves the enabled state alone, so an item locked by the lockdown is
  // not unlocked on the way back. ExPull and about are not in the list and stay visible at both
  // levels.
  void set_top_level_menu_visible(bool visible) {
    for (M item : top_level_menu) menu(item).set_visible(visible);
  }

  // With entries set, level_ must already be the menu's number, 1 to 10; the top level's 77 names
  // no menu.
  void refill(bool entries) {
    auto& list = list_box(C::SelectMenu);
    list.clear();
    label(C::Label10).set_caption("");
    if (entries) {
      // Every entry gets a row, even one with an empty name, so that row 4 is always entry 5 when
      // it is launched.
      for (int e = 1; e <= config::entry_count; ++e) list.add_item(config_.entry(level_, e).name);
    } else {
      list_menu_names();
    }
    list.set_list_index(0);
  }

  // Appends without clearing, so the list must be empty beforehand: on_load starts with a new
  // form, and refill clears first. Row m - 1 must stay menu m, as open_menu counts on it.
  void list_menu_names() {
    auto& list = list_box(C::SelectMenu);
    for (int m = 1; m <= config::menu_count; ++m) list.add_item(config::trim(config_.menu(m).name));
  }

  void open_menu() {
    auto& list = list_box(C::SelectMenu);
    const int row = list.list_index();
    if (row < 0) return;  // nothing highlighted: nothing to open
    // Must come before refill, which clears the list and with it the highlighted name.
    set_caption(list.text() + " Menu");
    set_top_level_menu_visible(false);
    auto& back = button(C::Command2);
    // Command3 at column 39 and Command2 at 56 are both 12 wide, which leaves five free columns
    // between them.
    back.move(56, 17);
    back.set_visible(true);
    back.set_enabled(true);
    button(C::Command1).set_enabled(false);
    button(C::Command1).set_visible(false);
    auto& select = button(C::Command3);
    select.set_visible(true);
    select.set_enabled(true);
    select.move(39, 17);
    // Rows count from 0 and menus from 1: row 2 opens menu 3. Set before refill, which lists the
    // entries of level_.
    level_ = row + 1;
    refill(true);
  }

  // Undoes open_menu and may be called at either level, since it sets every state outright instead
  // of toggling it.
  void return_to_top() {
    level_ = top_level;
    set_caption(std::string(caption_after_return));
    set_top_level_menu_visible(true);
    button(C::Command2).move(56, 17);
    button(C::Command1).move(48, 17);
    button(C::Command2).set_visible(false);
    button(C::Command3).set_enabled(false);
    button(C::Command3).set_visible(false);
    button(C::Command1).set_enabled(true);
    button(C::Command1).set_visible(true);
    refill(false);
  }

  void launch() {
    auto& list = list_box(C::SelectMenu);
    const int row = list.list_index();
    if (level_ == top_level || row < 0) return;  // no entry to launch
    // The entry comes from the configuration, not from the list, so it can still be used after the
    // list is cleared below.
    const config::Entry& entry = config_.entry(level_, row + 1);
    // Checked before anything changes: after a refusal the user is still in the same menu with the
    // same rows. The limit is the interpreter's, as the program line is handed to it.
    if (const auto refusal = launch_refusal(entry.path, entry.program, services_.interpreter.longest_launch_line())) {
      log_launch_script(entry, {{"result", "refused"}, {"reason", refusal->reason}});
      app().message_box(refusal->message);
      return;
    }
    list.clear();
    label(C::Label10).set_caption("");
    try {
      // The outer loop runs the script as this user: it is only ever theirs.
      services_.files.replace(launch_script_path_, launch_script(entry.path, entry.program), platform::Keep::Nothing);
    } catch (const platform::Error& error) {
      // The error goes on to the caller after logging, so end(0) is not reached and the failure
      // cannot pass for a normal exit.
      log_launch_script(entry, {{"result", "failed"}, {"error", error.what()}});
      throw;
    }
    log_launch_script(entry, {{"result", "written"}});
    // Status 0 with a script present makes the loop run it; status 0 without one, as from EPull,
    // ends the session. The script must therefore be complete before this call.
    app().end(0);
  }

  // What zmenu did with an entry's launch: it wrote the script, or why not;
  // whether the program ran is the loop's to log.
  void log_launch_script(const config::Entry& entry, std::initializer_list<platform::LogField> outcome) {
    // Reads the menu's name through level_, so it must be called while a menu is open, before any
    // return to the top. The outcome fields follow the entry's own.
    std::vector<platform::LogField> fields = {{"menu", config::trim(config_.menu(level_).name)},
                                              {"entry", entry.name},
                                              {"dir", entry.path},
                                              {"program", entry.program}};
    fields.insert(fields.end(), outcome.begin(), outcome.end());
    services_.log.log(platform::LogFacility::User, "launch-script", fields);
  }

  platform::Services& services_;
  password::StoredPassword& stored_;
  std::string launch_script_path_;
  config::MenuConfig config_;
  // Either top_level or the number of the open menu, from 1.
  int level_ = top_level;
  std::string time_pattern_;
};

}  // namespace

// The application can make the form more than once, as after a shell, so the maker keeps its own
// lockdown and path and copies the path into each new form. The services and the stored password
// are held by reference and must outlive the maker and its forms.
void add_form1(ui::Application& app, platform::Services& services, password::StoredPassword& stored,
               const Lockdown& lockdown, std::string launch_script_path) {
  app.add_form(form1_design, [&services, &stored, lockdown, path = std::move(launch_script_path)](ui::Application& a) {
    return std::make_unique<Form1>(a, services, stored, lockdown, path);
  });
}

}  // namespace mainscreen
