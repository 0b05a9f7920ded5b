#pragma once
// The form Form1: the main screen.

#include <string>
#include <string_view>

#include "mainscreen/launch.hpp"
#include "mainscreen/lockdown.hpp"
#include "password/stored_password.hpp"
#include "platform/services.hpp"
#include "ui/application.hpp"

namespace mainscreen {

// Its controls, named as in its design.
enum class Form1Control {
  lblTime,
  lblDate,
  Frame1,
  Label5,
  Label6,
  Label7,
  Label8,
  Label9,
  Frame2,
  Label1,
  Label2,
  Label3,
  Label10,
  SelectMenu,
  Command1,
  Command2,
  Command3,
  tmrClockTick
};
// Its menu titles and items, named as in its design.
enum class Form1Menu {
  EditPull,
  AddPull,
  EdPull,
  DosPull,
  FDPull,
  PassPull,
  ChPass,
  ExPull,
  about,
  seperate,
  ShPull,
  EPull
};

// Makes Form1 known to the application, by the name in its design; the
// commands the lock-down names are shown disabled on every load. A launch
// writes its script to launch_script_path.
void add_form1(ui::Application& app, platform::Services& services, password::StoredPassword& stored,
               const Lockdown& lockdown = {}, std::string launch_script_path = launch_file_name);

}  // namespace mainscreen
