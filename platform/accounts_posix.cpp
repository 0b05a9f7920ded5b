/*
 * Looks up users and groups in the system's databases through the reentrant calls, which put an
 * entry's strings into a buffer the caller supplies. look_up() owns that buffer and retries with a
 * larger one, while each public function passes it the call to make. A failed lookup gives no
 * number, or the number as text where a name was wanted.
 */
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/accounts.hpp"

namespace platform {

namespace {

// A buffer large enough for the entry, however long the system's lists.
template <typename Entry, typename Lookup>
bool look_up(Entry& entry, Lookup lookup) {
  std::vector<char> buffer(4096);
  for (;;) {
    Entry* found = nullptr;
    const int error = lookup(&entry, buffer.data(), buffer.size(), &found);
    // The buffer doubles from 4096 bytes up to 1 MiB; ERANGE at that size counts as not found.
    if (error == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    return error == 0 && found != nullptr;
  }
}

}  // namespace

std::optional<unsigned> group_id(const std::string& name) {
  struct group entry {};
  const bool found = look_up(entry, [&](struct group* e, char* b, std::size_t n, struct group** r) {
    return ::getgrnam_r(name.c_str(), e, b, n, r);
  });
  if (!found) return std::nullopt;
  return static_cast<unsigned>(entry.gr_gid);
}

std::string user_name(unsigned uid) {
  struct passwd entry {};
  std::string name;
  const bool found = look_up(entry, [&](struct passwd* e, char* b, std::size_t n, struct passwd** r) {
    const int error = ::getpwuid_r(static_cast<uid_t>(uid), e, b, n, r);
    // The name points into look_up()'s buffer, which is gone once it returns, so it is copied
    // here.
    if (error == 0 && *r != nullptr) name = e->pw_name;
    return error;
  });
  return found ? name : std::to_string(uid);
}

std::string group_name(unsigned gid) {
  struct group entry {};
  std::string name;
  const bool found = look_up(entry, [&](struct group* e, char* b, std::size_t n, struct group** r) {
    const int error = ::getgrgid_r(static_cast<gid_t>(gid), e, b, n, r);
    if (error == 0 && *r != nullptr) name = e->gr_name;
    return error;
  });
  return found ? name : std::to_string(gid);
}

}  // namespace platform
