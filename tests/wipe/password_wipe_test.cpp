// No typed password is left in memory the program gives back: this
// executable alone replaces operator new and delete, and every block is
// searched for the watched passwords before it is freed.

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <string_view>

#include "password/stored_password.hpp"
#include "testing/form_harness.hpp"

namespace {

// The texts no freed block may hold; empty while nothing is watched.
std::string_view watched[2];
int blocks_found = 0;

void search(const void* block) noexcept {
  if (block == nullptr) return;
  const std::size_t size = malloc_usable_size(const_cast<void*>(block));
  for (const std::string_view text : watched)
    if (!text.empty() && memmem(block, size, text.data(), text.size()) != nullptr) ++blocks_found;
}

}  // namespace

// Every form of new and delete but the aligned ones, so that no block is
// taken from one allocator and given back to another.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return std::malloc(size == 0 ? 1 : size); }
void* operator new(std::size_t size) {
  if (void* block = operator new(size, std::nothrow)) return block;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return operator new(size, std::nothrow); }
void operator delete(void* block) noexcept {
  search(block);
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept { operator delete(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { operator delete(block); }
void operator delete[](void* block) noexcept { operator delete(block); }
void operator delete[](void* block, std::size_t) noexcept { operator delete(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { operator delete(block); }

namespace {

using testing_support::FormHarness;
using ui::Key;

// Watches two texts while it lives.
struct Watch {
  Watch(std::string_view first, std::string_view second) {
    watched[0] = first;
    watched[1] = second;
    blocks_found = 0;
  }
  ~Watch() { watched[0] = watched[1] = {}; }
};

// Typed in capitals: the fields are upper-cased in place, and a short text
// (up to 15 bytes) lives inside its string, a long one in a block of its own.
constexpr std::string_view short_password = "QZJXKVWB";
constexpr std::string_view long_password = "QZJXKVWBPLMRTYHNGFDSQZJXKVWBPLMRTYHNGFDS";

struct Case {
  const char* what;
  std::string_view old_password, new_password;
};
constexpr Case cases[] = {
    {"short old, long new", short_password, long_password},
    {"long old, short new", long_password, short_password},
};

// A record of the password, made while it is watched: the change wipes its copies too.
std::string record_of(std::string_view password) {
  testing_support::TempDir dir;
  platform::SystemFileSystem files;
  password::StoredPassword stored;
  stored.change(files, password);
  return dir.read(password::file_name);
}

// A plain password line, as older files hold it, written without a string
// that would be freed while the password is watched.
void write_plain_line(const std::filesystem::path& path, std::string_view password) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  std::fwrite(password.data(), 1, password.size(), file);
  std::fputs("\r\n", file);
  std::fclose(file);
}

TEST(PasswordWipe, AChangeLeavesNeitherPasswordInFreedMemory) {
  for (const Case& c : cases)
    for (const bool plain_line : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (plain_line ? ", a plain password line" : ", a record"));
      const Watch watch(c.old_password, c.new_password);
      {
        FormHarness h;
        h.write_sample_files();
        if (plain_line) {
          write_plain_line(h.dir.path() / password::file_name, c.old_password);
        } else {
          h.dir.write(password::file_name, record_of(c.old_password));
        }
        // Typed with slips mended by Backspace and Delete.
        h.terminal.alt('p').type("c").type(c.old_password).type("x").key(Key::Backspace).key(Key::Enter);
        h.terminal.type(c.new_password).key(Key::Home).type("y").key(Key::Backspace).key(Key::Enter);
        h.terminal.type(c.new_password).type("z").key(Key::Left).key(Key::Delete).key(Key::Enter);
        h.terminal.key(Key::Enter);  // dismisses the confirmation
        ASSERT_FALSE(h.start());
        ASSERT_EQ(h.app.find("Chpform"), nullptr);
        EXPECT_TRUE(h.stored.check(c.new_password)) << "the password was changed";
      }
      EXPECT_EQ(blocks_found, 0) << "freed blocks held a password";
    }
}

TEST(PasswordWipe, ACoveredOrUnloadedScreenLeavesNoPasswordInFreedMemory) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Watch watch(c.old_password, c.new_password);
    {
      FormHarness h;
      h.write_sample_files();
      h.terminal.alt('p').type("c").type(c.old_password).key(Key::Enter).type(c.new_password);
      h.terminal.click(70, 20);  // the main screen comes to the front
      h.terminal.alt('p').type("c").type(c.new_password).key(Key::Escape);
      ASSERT_FALSE(h.start());
      ASSERT_EQ(h.app.find("Chpform"), nullptr);
    }
    EXPECT_EQ(blocks_found, 0) << "freed blocks held a password";
  }
}

}  // namespace
