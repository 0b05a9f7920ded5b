#include "utilities/format.hpp"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "ui/form_names.hpp"

namespace utilities {

namespace {

using C = FormatControl;

constexpr ui::Color grey = ui::Color::LightGrey;

// Designated initializers keep the order of ui::ControlDesign. Label2 and
// Label3 are bordered labels one row high: the rules around the options.
// clang-format off
constexpr ui::ControlDesign controls[] = {
    {.id = ui::id(C::Label1), .name = "Label1", .kind = ui::Kind::Label, .caption = "Enter Drive to Format:", .left = 0, .top = 1, .width = 33, .height = 1, .tab_index = 0, .align = ui::Align::Centre},
    {.id = ui::id(C::Text1), .name = "Text1", .kind = ui::Kind::TextBox, .caption = "A", .left = 13, .top = 2, .width = 4, .height = 3, .tab_index = 1, .bordered = true, .back = grey},
    {.id = ui::id(C::Check1), .name = "Check1", .kind = ui::Kind::CheckBox, .caption = "Systems Disk:", .left = 6, .top = 5, .width = 18, .height = 1, .tab_index = 2},
    {.id = ui::id(C::Command1), .name = "Command1", .kind = ui::Kind::CommandButton, .caption = "OK", .left = 6, .top = 12, .width = 9, .height = 3, .tab_index = 3},
    {.id = ui::id(C::Command2), .name = "Command2", .kind = ui::Kind::CommandButton, .caption = "Cancel", .left = 18, .top = 12, .width = 9, .height = 3, .tab_index = 4},
    {.id = ui::id(C::Label2), .name = "Label2", .kind = ui::Kind::Label, .left = 0, .top = 6, .width = 33, .height = 1, .tab_index = 5, .bordered = true},
    {.id = ui::id(C::Label3), .name = "Label3", .kind = ui::Kind::Label, .left = 0, .top = 11, .width = 33, .height = 1, .tab_index = 6, .bordered = true},
    {.id = ui::id(C::Option1), .name = "Option1", .kind = ui::Kind::OptionButton, .caption = "1.2MB 5 1/4", .left = 7, .top = 7, .width = 16, .height = 1, .tab_index = 7, .value = 1},
    {.id = ui::id(C::Option2), .name = "Option2", .kind = ui::Kind::OptionButton, .caption = "1.44MB 3 1/2", .left = 7, .top = 8, .width = 17, .height = 1, .tab_index = 8},
    {.id = ui::id(C::Option3), .name = "Option3", .kind = ui::Kind::OptionButton, .caption = "360K  5 1/4", .left = 7, .top = 9, .width = 16, .height = 1, .tab_index = 9},
    {.id = ui::id(C::Option4), .name = "Option4", .kind = ui::Kind::OptionButton, .caption = "720K 3 1/2", .left = 7, .top = 10, .width = 15, .height = 1, .tab_index = 10},
};
// clang-format on
static_assert(ui::unique_ids(controls) && ui::unique_tab_indexes(controls) && ui::names_match<C>(controls));

constexpr ui::FormDesign format_design{.name = ui::form_names::Format,
                                       .caption = "Floppy Disk Format",
                                       .border = ui::Border::Single,
                                       .left = 18,
                                       .top = 5,
                                       .width = 35,
                                       .height = 17,
                                       .controls = controls};

// Ties an option button to the switch it stands for. The view refers to a string literal, so it
// stays valid for the whole run.
struct Capacity {
  C option;
  std::string_view format_switch;
};
// The first entry is also what Command1_Click starts from, and it belongs to Option1, the option
// that the design selects at first.
constexpr std::array<Capacity, 4> capacities = {{
    {C::Option1, "/f:1.2"},
    {C::Option2, "/f:1.44"},
    {C::Option3, "/f:360"},
    {C::Option4, "/f:720"},
}};

// The drive letter when the field holds exactly one letter A-Z or a-z.
std::optional<char> drive_letter(std::string_view field) {
  // Nothing is trimmed, so "A:" and "A " are refused like the empty field. This also makes front()
  // valid below.
  if (field.size() != 1) return std::nullopt;
  const char c = field.front();
  // Plain ranges do not depend on the locale and hold for negative char values too: the byte 0x82
  // falls outside both. The case is kept, so 'b' stays 'b'.
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return c;
  return std::nullopt;
}

class Format final : public ui::Form {
 public:
  // The services are held by reference and must outlive the form.
  Format(ui::Application& app, platform::Services& services) : ui::Form(app, format_design), services_(services) {
    text_box(C::Text1).on_got_focus = [this] { Text1_GotFocus(); };
    button(C::Command1).on_click = [this] { Command1_Click(); };
    button(C::Command2).on_click = [this] { Command2_Click(); };
  }

  void on_load() override { centre(); }

 private:
  // With the whole text selected, the first letter typed replaces the "A". Otherwise it would join
  // it, and two letters are refused.
  void Text1_GotFocus() { text_box(C::Text1).select_all(); }

  void Command1_Click() {
    // Only a single checked letter ever reaches the command line.
    const std::optional<char> letter = drive_letter(text_box(C::Text1).text());
    if (!letter) return;
    // A later selected option would win over an earlier one; with Option3 selected this ends as
    // "/f:360".
    std::string_view format_switch = capacities.front().format_switch;
    for (const Capacity& capacity : capacities)
      if (option(capacity.option).value()) format_switch = capacity.format_switch;
    std::string line;
    // The two forms of the line differ in more than the switch: the system one has a capital F and
    // a blank at its end.
    if (check_box(C::Check1).value() != 0) {
      line = "Format " + std::string(1, *letter) + ": " + std::string(format_switch) + " /s ";
    } else {
      line = "format " + std::string(1, *letter) + ": " + std::string(format_switch);
    }
    // Taken into locals, like the line, so that nothing after the unloading of this form reads its
    // members.
    platform::CommandInterpreter& interpreter = services_.interpreter;
    ui::Host& application = app();
    application.unload(application.start_form());
    application.unload(name());
    // The line and the interpreter are captured by reference, so the call has to happen before
    // this method returns.
    application.run_outside([&interpreter, &line] { interpreter.run_command(line); });
    // A new instance: the main screen's whole start-up runs again.
    application.show(application.start_form());
  }

  void Command2_Click() { app().unload(name()); }

  platform::Services& services_;
};

}  // namespace

// The factory keeps a reference to the services, which must live as long as the application may
// still make the form.
void add_format(ui::Application& app, platform::Services& services) {
  app.add_form(format_design, [&services](ui::Application& a) { return std::make_unique<Format>(a, services); });
}

}  // namespace utilities
