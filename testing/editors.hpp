#pragma once
// Opening the editors from the main screen in form tests, and looking at their controls.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "config/menu_config.hpp"
#include "platform/files.hpp"
#include "testing/form_harness.hpp"
#include "testing/menu_lines.hpp"
#include "ui/form_names.hpp"

namespace testing_support {

enum class Editor { Entry, TitleBox };

inline std::string_view form_name(Editor editor) {
  return editor == Editor::Entry ? ui::form_names::Editbox : ui::form_names::Titlebox;
}

// Chooses the editor's command on the main screen's Edit menu.
inline void choose_command(testing_support::ScriptedTerminal& terminal, Editor editor) {
  terminal.alt('e').type(editor == Editor::Entry ? "a" : "e");
}

// Starts at the main screen and gets past the prompt into the editor.
inline void start_in(testing_support::FormHarness& h, Editor editor) {
  choose_command(h.terminal, editor);
  h.terminal.type("secret").key(ui::Key::Enter);
  ASSERT_FALSE(h.start(ui::form_names::Form1));
  ASSERT_NE(h.app.find(form_name(editor)), nullptr);
  ASSERT_EQ(h.app.active(), h.app.find(form_name(editor)));
}

inline std::vector<std::string> rows(const ui::ListBox& list) {
  std::vector<std::string> out;
  for (int i = 0; i < list.list_count(); ++i) out.push_back(list.list(i));
  return out;
}

// Identifies the file on disk: an atomic rewrite, even with the same bytes, gives a new one.
inline std::uint64_t inode(const std::filesystem::path& path) { return testing_support::file_identity(path); }

// Opens the editor behind the password, presses the keys, and checks that the
// editor is gone, the main screen is back in front and menu.cfg was not rewritten.
inline void expect_leaves_without_writing(Editor editor,
                                          const std::function<void(testing_support::ScriptedTerminal&)>& keys) {
  testing_support::FormHarness h;
  h.write_sample_files();
  const std::string original = h.dir.read(config::file_name);
  const auto before = inode(h.dir.path() / config::file_name);
  ASSERT_NO_FATAL_FAILURE(start_in(h, editor));
  keys(h.terminal);
  ASSERT_FALSE(h.resume());
  EXPECT_EQ(h.app.find(form_name(editor)), nullptr);
  ASSERT_NE(h.app.find(ui::form_names::Form1), nullptr);
  EXPECT_EQ(h.app.active(), h.app.find(ui::form_names::Form1));
  EXPECT_EQ(inode(h.dir.path() / config::file_name), before);
  EXPECT_EQ(h.dir.read(config::file_name), original);
}

// System calls with which every write fails as on a full disk.
inline platform::FileCalls full_disk() {
  platform::FileCalls calls = platform::FileCalls::system();
  calls.write = [](int, const void*, std::size_t) -> long {
    errno = ENOSPC;
    return -1;
  };
  return calls;
}

}  // namespace testing_support
