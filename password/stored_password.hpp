#pragma once
// The stored password: menuio.dat, the check, the writer.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/files.hpp"

namespace password {

inline constexpr const char* file_name = "menuio.dat";
// The most characters a password may have, trimmed, for a record to hold it.
inline constexpr std::size_t longest_password = 511;

// Upper-cases a-z and the accented lower-case letters of code page 850.
std::string upper(std::string_view text);

// The password the editors are guarded by: a record (salted one-way hash)
// or a plain password line of an older file. Never shown.
class StoredPassword {
 public:
  StoredPassword() = default;
  StoredPassword(const StoredPassword&) = default;
  StoredPassword& operator=(const StoredPassword&) = default;
  // A plain password is wiped from memory with the value.
  ~StoredPassword();

  // Reads the value of menuio.dat; throws platform::Error naming the file.
  void load(platform::FileSystem& files, const std::string& path = file_name);
  // True when the typed text (upper-cased, not trimmed) matches. Throws
  // platform::Error when the stored record cannot be checked (damaged).
  bool check(std::string_view typed) const;
  // Writes a new record of the password (upper-cased and trimmed) with a new
  // salt, replacing the file atomically under its lock; only then is it the
  // stored one. Throws platform::Error when hashing or writing fails,
  // changing nothing.
  void change(platform::FileSystem& files, std::string_view new_password, const std::string& path = file_name);
  // change() for a user who typed the old password: when another change came
  // first (the file no longer holds the stored value), the old password must
  // also match the file as it is now. When it does not, nothing is written,
  // the file's value becomes the stored one and the result is false.
  bool change_from(platform::FileSystem& files, std::string_view old_password, std::string_view new_password,
                   const std::string& path = file_name);
  // As above, under the file's lock, which the caller holds.
  bool change_from(platform::FileSystem& files, const platform::FileLock& held, std::string_view old_password,
                   std::string_view new_password, const std::string& path = file_name);

  // True when change() can make a record of the new password: trimmed, it
  // has at most longest_password characters and no character 0.
  static bool can_store(std::string_view new_password);

  // True when the stored value is a password record.
  bool is_record() const;
  // The stored value as read or written (tests).
  const std::string& value() const noexcept { return value_; }

 private:
  std::string value_;
  std::string path_ = file_name;  // where value_ came from, for errors
};

}  // namespace password
