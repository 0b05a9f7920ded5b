#pragma once
// A host for forms and controls without an application: it notes what they ask.

#include <string>
#include <vector>

#include "ui/host.hpp"

namespace testing_support {

class FakeHost final : public ui::Host {
 public:
  explicit FakeHost(ui::Size size = {}) : size_(size) {}

  ui::Size screen_size() const override { return size_; }
  void invalidate() override { ++whole_invalidations; }
  void invalidate(ui::Rect area) override { invalidated.push_back(area); }
  void beep() override { ++beeps; }
  void show(std::string_view name) override { calls.push_back("show " + std::string(name)); }
  void show_exclusive(std::string_view name) override { calls.push_back("show_exclusive " + std::string(name)); }
  void hide(std::string_view name) override { calls.push_back("hide " + std::string(name)); }
  void unload(std::string_view name) override { calls.push_back("unload " + std::string(name)); }
  std::string_view start_form() const override { return "Start"; }
  void message_box(std::string_view text) override { calls.push_back("message_box " + std::string(text)); }
  // Waits without a screen: asks ready() once, as a wait given up at once when it is false.
  bool wait_until(std::string_view text, const std::function<bool()>& ready, int) override {
    calls.push_back("wait_until " + std::string(text));
    return ready();
  }
  [[noreturn]] void end(int status) override { throw ui::SystemExit{status, 0}; }
  void run_outside(const std::function<void()>& fn) override {
    calls.emplace_back("run_outside");
    fn();
  }

  std::vector<ui::Rect> invalidated;  // the parts marked, in order
  int whole_invalidations = 0;
  int beeps = 0;
  std::vector<std::string> calls;  // the forms and the system asked for, in order

 private:
  ui::Size size_;
};

}  // namespace testing_support
