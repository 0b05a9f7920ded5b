#pragma once
// A stored password loaded from given bytes of menuio.dat, with no file on disk.

#include <string>

#include "password/stored_password.hpp"
#include "testing/memory_files.hpp"

namespace testing_support {

// The stored password that a menuio.dat holding file_bytes gives.
inline password::StoredPassword stored_from(const std::string& file_bytes) {
  MemoryFiles files;
  files.contents["menuio.dat"] = file_bytes;
  password::StoredPassword p;
  p.load(files);
  return p;
}

}  // namespace testing_support
