#include "password/forms/passform.hpp"

#include <memory>
#include <string>

#include "platform/event_log.hpp"
#include "ui/form_names.hpp"

namespace password {

namespace {

using C = PassFormControl;

// Designated initializers keep the order of ui::ControlDesign.
// clang-format off
constexpr ui::ControlDesign controls[] = {
    {.id = ui::id(C::Text1), .name = "Text1", .kind = ui::Kind::TextBox, .caption = "", .left = 8, .top = 1, .width = 24, .height = 3, .tab_index = 0, .bordered = true, .back = ui::Color::LightGrey, .password = true},
    {.id = ui::id(C::Command1), .name = "Command1", .kind = ui::Kind::CommandButton, .caption = "OK", .left = 6, .top = 4, .width = 12, .height = 3, .tab_index = 1},
    {.id = ui::id(C::Command2), .name = "Command2", .kind = ui::Kind::CommandButton, .caption = "Cancel", .left = 21, .top = 4, .width = 12, .height = 3, .tab_index = 2},
};
// clang-format on
static_assert(ui::unique_ids(controls) && ui::unique_tab_indexes(controls) && ui::names_match<C>(controls));

constexpr ui::FormDesign passform_design{.name = ui::form_names::PassForm,
                                         .caption = "Enter Password",
                                         .border = ui::Border::Double,
                                         .left = 18,
                                         .top = 4,
                                         .width = 40,
                                         .height = 10,
                                         .controls = controls};

constexpr const char* wrong_password_tail = " is not the correct password";
// The forms the prompt guards; whichever is loaded is put away on a wrong password or Cancel.
constexpr std::string_view guarded_forms[] = {ui::form_names::Editbox, ui::form_names::Titlebox};

class PassForm final : public ui::Form {
 public:
  PassForm(ui::Application& app, platform::Services& services, StoredPassword& stored)
      : ui::Form(app, passform_design), services_(services), stored_(stored) {
    text_box(C::Text1).on_key_press = [this](int& key) { Text1_KeyPress(key); };
    button(C::Command1).on_click = [this] { Command1_Click(); };
    button(C::Command2).on_click = [this] { Command2_Click(); };
  }

  void on_load() override {
    centre();
    text_box(C::Text1).set_text("");
  }

 private:
  void Text1_KeyPress(int& key) {
    if (key == ui::ascii::enter) {
      key = 0;
      Command1_Click();
    } else if (key == ui::ascii::escape) {
      key = 0;
      Command2_Click();
    }
  }

  // OK: a match leaves the user in the editor beneath; anything else closes the editors.
  void Command1_Click() {
    auto& field = text_box(C::Text1);
    const std::string typed = field.text();
    const bool accepted = stored_.check(typed);
    log_check(accepted);
    if (accepted) {
      put_away();
      return;
    }
    // The typed text itself is never shown, only its length.
    app().message_box(std::string(typed.size(), '*') + wrong_password_tail);
    for (std::string_view form : guarded_forms) app().unload(form);
    put_away();
    app().show(app().start_form());
  }

  // Cancel: the next prompt is a new instance.
  void Command2_Click() {
    app().unload(name());
    for (std::string_view form : guarded_forms) app().unload(form);
    app().show(app().start_form());
  }

  // Each check's result on authpriv, as a login's are; never the text typed.
  void log_check(bool accepted) {
    services_.log.log(platform::LogFacility::AuthPriv, "password-check",
                      {{"result", accepted ? "accepted" : "failed"}});
  }

  // Empties the field, leaves the focus in it for the next opening and hides the prompt.
  void put_away() {
    auto& field = text_box(C::Text1);
    field.set_text("");
    field.set_focus();
    app().hide(name());
  }

  platform::Services& services_;
  StoredPassword& stored_;
};

}  // namespace

void add_passform(ui::Application& app, platform::Services& services, StoredPassword& stored) {
  app.add_form(passform_design,
               [&services, &stored](ui::Application& a) { return std::make_unique<PassForm>(a, services, stored); });
}

}  // namespace password
