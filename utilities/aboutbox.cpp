#include "utilities/aboutbox.hpp"

#include <memory>

#include "ui/form_names.hpp"

namespace utilities {

namespace {

using C = AboutBoxControl;

// The labels start at column 0 and are 47 wide, and the button has 18 columns on both sides of its
// 11, so text and button share one middle.
constexpr ui::Align centred = ui::Align::Centre;

// Designated initializers keep the order of ui::ControlDesign.
// clang-format off
constexpr ui::ControlDesign controls[] = {
    {.id = ui::id(C::Command1), .name = "Command1", .kind = ui::Kind::CommandButton, .caption = "OK", .left = 18, .top = 5, .width = 11, .height = 3, .tab_index = 0},
    {.id = ui::id(C::Label1), .name = "Label1", .kind = ui::Kind::Label, .caption = "Designed and Coded By:", .left = 0, .top = 1, .width = 47, .height = 1, .tab_index = 1, .align = centred},
    {.id = ui::id(C::Label2), .name = "Label2", .kind = ui::Kind::Label, .caption = "The zmenu developers", .left = 0, .top = 2, .width = 47, .height = 1, .tab_index = 2, .align = centred},
    {.id = ui::id(C::Label3), .name = "Label3", .kind = ui::Kind::Label, .caption = "everyone who sent in a menu.cfg", .left = 0, .top = 4, .width = 47, .height = 1, .tab_index = 3, .align = centred},
    {.id = ui::id(C::Label4), .name = "Label4", .kind = ui::Kind::Label, .caption = "and", .left = 0, .top = 3, .width = 47, .height = 1, .tab_index = 4, .align = centred},
    {.id = ui::id(C::Label5), .name = "Label5", .kind = ui::Kind::Label, .left = 0, .top = 5, .width = 47, .height = 1, .tab_index = 5, .align = centred},
};
// clang-format on
static_assert(ui::unique_ids(controls) && ui::unique_tab_indexes(controls) && ui::names_match<C>(controls));

// No border, so the caption is never drawn.
constexpr ui::FormDesign aboutbox_design{.name = ui::form_names::AboutBox,
                                         .caption = "Menu Program",
                                         .border = ui::Border::None,
                                         .left = 15,
                                         .top = 3,
                                         .width = 49,
                                         .height = 9,
                                         .controls = controls};

class AboutBox final : public ui::Form {
 public:
  // The base class is given the design first, so Command1 can be looked up here. The handler keeps
  // this and must not be called after the form is gone.
  explicit AboutBox(ui::Application& app) : ui::Form(app, aboutbox_design) {
    button(C::Command1).on_click = [this] { Command1_Click(); };
  }

  // On an 80 by 25 screen the 49 by 9 form lands at column 15, row 8, instead of the design's row
  // 3.
  void on_load() override { centre(); }

 private:
  // Hidden, not unloaded: the next opening shows it in the same place without Load.
  void Command1_Click() { app().hide(name()); }
};

}  // namespace

// Builds no form itself. The factory captures nothing, because the application is passed to it.
void add_aboutbox(ui::Application& app) {
  app.add_form(aboutbox_design, [](ui::Application& a) { return std::make_unique<AboutBox>(a); });
}

}  // namespace utilities
