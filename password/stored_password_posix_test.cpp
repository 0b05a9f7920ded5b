// A password record on a POSIX system with too little memory for yescrypt.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>

#include "password/stored_password.hpp"
#include "platform/error.hpp"
#include "testing/errors.hpp"
#include "testing/memory_files.hpp"
#include "testing/stored_password.hpp"

namespace memory_pressure {

using testing_support::error_of;

using testing_support::stored_from;

// Lets the process map only a few more MiB than it has: yescrypt's 16 MiB no longer fit.
void limit_memory() {
  std::ifstream status("/proc/self/status");
  std::string line;
  long kib = -1;
  while (std::getline(status, line))
    if (line.starts_with("VmSize:")) kib = std::stol(line.substr(7));
  const rlim_t limit = static_cast<rlim_t>(kib + 4096) * 1024;
  const rlimit memory{limit, limit};
  if (kib < 0 || ::setrlimit(RLIMIT_AS, &memory) != 0) std::_Exit(3);
}

// Checks a good record with too little memory; exits 0 when the error says so
// and gives no hint to replace the record.
[[noreturn]] void check_with_too_little_memory(const password::StoredPassword& p) {
  limit_memory();
  try {
    (void)p.check("SECRET");
    std::fprintf(stderr, "no error\n");
  } catch (const platform::Error& error) {
    std::fprintf(stderr, "%s: %s\n", error.what(), error.hint().c_str());
    if (std::string_view(error.what()) == "Out of memory" && error.hint().find("replace") == std::string::npos)
      std::_Exit(0);
  }
  std::_Exit(1);
}

TEST(PasswordRecordDeathTest, AGoodRecordWithTooLittleMemoryIsOutOfMemoryNotDamaged) {
  testing_support::MemoryFiles files;
  password::StoredPassword p;
  p.change(files, "secret");
  EXPECT_EXIT(check_with_too_little_memory(p), testing::ExitedWithCode(0), "Out of memory");
  // With memory enough the same record checks, and a record crypt refuses is damaged.
  EXPECT_TRUE(p.check("SECRET"));
  EXPECT_STREQ(error_of([] { (void)stored_from("yescrypt:$y$zzz$abc$def\r\n").check("x"); }).what(),
               "Illegal function call");
}

}  // namespace memory_pressure
