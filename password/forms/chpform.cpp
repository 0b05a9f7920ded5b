/*
 * Runs the password change as a dialog with three masked fields, an OK and a Cancel button. Enter
 * walks from the old password to the two new entries; from the last one, or on OK, change() runs.
 * It checks the old password, compares the new entries and asks whether they can be stored, then
 * store() writes under the file's lock. A refusal or a success is logged and shown in a message
 * box, and the form is unloaded after that. The stored password is the caller's own object, not a
 * copy.
 */
#include "password/forms/chpform.hpp"

#include <memory>
#include <string>

#include "ui/form_names.hpp"
#include "ui/save_lock.hpp"

namespace password {

namespace {

using C = ChpformControl;

constexpr ui::Color grey = ui::Color::LightGrey;

// Designated initializers keep the order of ui::ControlDesign.
// clang-format off
constexpr ui::ControlDesign controls[] = {
    {.id = ui::id(C::Text1), .name = "Text1", .kind = ui::Kind::TextBox, .left = 16, .top = 1, .width = 24, .height = 3, .tab_index = 0, .bordered = true, .back = grey, .password = true},
    {.id = ui::id(C::Label1), .name = "Label1", .kind = ui::Kind::Label, .caption = "Old Password:", .left = 1, .top = 2, .width = 15, .height = 1, .tab_index = 1},
    {.id = ui::id(C::Text2), .name = "Text2", .kind = ui::Kind::TextBox, .left = 16, .top = 5, .width = 24, .height = 3, .tab_index = 2, .bordered = true, .back = grey, .password = true},
    {.id = ui::id(C::Label2), .name = "Label2", .kind = ui::Kind::Label, .caption = "New Password:", .left = 1, .top = 6, .width = 15, .height = 1, .tab_index = 3},
    {.id = ui::id(C::Command1), .name = "Command1", .kind = ui::Kind::CommandButton, .caption = "OK", .left = 8, .top = 12, .width = 12, .height = 3, .tab_index = 4},
    {.id = ui::id(C::Command2), .name = "Command2", .kind = ui::Kind::CommandButton, .caption = "Cancel", .left = 23, .top = 12, .width = 12, .height = 3, .tab_index = 5},
    {.id = ui::id(C::Text3), .name = "Text3", .kind = ui::Kind::TextBox, .left = 16, .top = 9, .width = 24, .height = 3, .tab_index = 6, .bordered = true, .back = grey, .password = true},
    {.id = ui::id(C::Label3), .name = "Label3", .kind = ui::Kind::Label, .caption = "Re-Enter New:", .left = 1, .top = 10, .width = 14, .height = 1, .tab_index = 7},
};
// clang-format on
static_assert(ui::unique_ids(controls) && ui::unique_tab_indexes(controls) && ui::names_match<C>(controls));

// Shown where it was designed: this form is not centred.
constexpr ui::FormDesign chpform_design{.name = ui::form_names::Chpform,
                                        .caption = "Password Change",
                                        .border = ui::Border::Single,
                                        .control_box = true,
                                        .min_button = true,
                                        .max_button = true,
                                        .left = 15,
                                        .top = 3,
                                        .width = 44,
                                        .height = 17,
                                        .controls = controls};

// The leading blank parts the text from the asterisks that change() puts before it.
constexpr std::string_view not_old_password = " is not the old password";
constexpr std::string_view do_not_match = " Your new passwords do not match";
constexpr std::string_view changed = " Your password has been changed.  Remember it.";
constexpr std::string_view too_long = " Password too long.";
constexpr std::string_view not_changed = " Your password has not been changed.";

class Chpform final : public ui::Form {
 public:
  Chpform(ui::Application& app, platform::Services& services, StoredPassword& stored)
      : ui::Form(app, chpform_design), services_(services), stored_(stored) {
    // Selecting the whole text on focus lets the next typed character replace it. field is
    // captured by value because the loop variable is gone when the handler runs.
    for (C field : {C::Text1, C::Text2, C::Text3}) {
      text_box(field).on_got_focus = [this, field] { text_box(field).select_all(); };
    }
    text_box(C::Text1).on_key_press = [this](int& key) { Text1_KeyPress(key); };
    text_box(C::Text2).on_key_press = [this](int& key) { Text2_KeyPress(key); };
    text_box(C::Text3).on_key_press = [this](int& key) { Text3_KeyPress(key); };
    button(C::Command1).on_click = [this] { Command1_Click(); };
    button(C::Command2).on_click = [this] { Command2_Click(); };
  }

 private:
  void Text1_KeyPress(int& key) {
    // key is a reference, so the zero reaches the caller in place of the Enter or Escape handled
    // here.
    if (key == ui::ascii::enter) {
      key = 0;
      text_box(C::Text2).set_focus();
    } else if (key == ui::ascii::escape) {
      key = 0;
      cancel();
    }
  }

  void Text2_KeyPress(int& key) {
    if (key == ui::ascii::enter) {
      key = 0;
      text_box(C::Text3).set_focus();
    } else if (key == ui::ascii::escape) {
      key = 0;
      cancel();
    }
  }

  void Text3_KeyPress(int& key) {
    if (key == ui::ascii::enter) {
      key = 0;
      change();
    } else if (key == ui::ascii::escape) {
      key = 0;
      cancel();
    }
  }

  void Command1_Click() { change(); }
  void Command2_Click() { cancel(); }

  // The first check that fails decides the message: with a wrong old password, the new entries are
  // not even compared. Apart from a write that throws, each path ends in the unload at the bottom,
  // so a refused user has to open the form again.
  void change() {
    auto& old_field = text_box(C::Text1);
    // The upper-cased text goes back into the field, so the check, the write and the count of
    // asterisks all use the same text.
    old_field.set_text(upper(old_field.text()));
    if (!stored_.check(old_field.text())) {
      refused("wrong-password");
      app().message_box(std::string(old_field.text().size(), '*') + std::string(not_old_password));
    } else {
      auto& again = text_box(C::Text3);
      auto& first = text_box(C::Text2);
      again.set_text(upper(again.text()));
      first.set_text(upper(first.text()));
      // Compared after upper-casing but with blanks kept: "abc" and "ABC" agree, "abc" and "abc "
      // do not.
      if (again.text() != first.text()) {
        refused("mismatch");
        app().message_box(do_not_match);
      } else if (!StoredPassword::can_store(again.text())) {
        // No record can hold it; refused like the other faults, changing nothing.
        refused("too-long");
        app().message_box(too_long);
      } else {
        // The old password goes along because the file may have changed since the check above;
        // store() has it tested again under the lock.
        const Stored outcome = store(old_field.text(), again.text());
        if (outcome == Stored::GivenUp) {
          // The wait for another change was given up: nothing is written.
          refused("cancelled");
          app().message_box(not_changed);
        } else if (outcome == Stored::NotTheOld) {
          // Another change came first, and the old password is the password no more.
          refused("wrong-password");
          app().message_box(std::string(old_field.text().size(), '*') + std::string(not_old_password));
        } else {
          // The record is written before the confirmation, so a failed write is
          // never reported as a change; its error ends the system.
          services_.log.log(platform::LogFacility::AuthPriv, "password-change", {{"result", "done"}});
          app().message_box(changed);
        }
      }
    }
    app().unload(name());
  }

  enum class Stored { Done, NotTheOld, GivenUp };

  // Writes the new password under the file's lock, which is given back
  // before any message waits.
  Stored store(std::string_view old_password, std::string_view new_password) {
    // A local object, so the lock ends with this function on either return and also when the write
    // throws.
    const platform::FileLock lock = ui::lock_for_save(app(), services_.files, file_name);
    if (!lock.held()) return Stored::GivenUp;
    // Comparison and write happen under one lock; done apart, a change from another session could
    // slip between them and be overwritten.
    return stored_.change_from(services_.files, lock, old_password, new_password) ? Stored::Done : Stored::NotTheOld;
  }

  // Takes a fixed reason word, not the typed text, so no password reaches the log.
  void refused(std::string_view reason) {
    services_.log.log(platform::LogFacility::AuthPriv, "password-change",
                      {{"result", "refused"}, {"reason", std::string(reason)}});
  }

  // Nothing is written; the next opening starts from the design again.
  void cancel() { app().unload(name()); }

  platform::Services& services_;
  StoredPassword& stored_;
};

}  // namespace

void add_chpform(ui::Application& app, platform::Services& services, password::StoredPassword& stored) {
  // The form is built when the application calls the factory, not here. The lambda keeps
  // references past the end of this call, so services and stored must live as long as the
  // application can open the form.
  app.add_form(chpform_design,
               [&services, &stored](ui::Application& a) { return std::make_unique<Chpform>(a, services, stored); });
}

}  // namespace password
