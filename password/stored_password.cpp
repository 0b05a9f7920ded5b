#include "password/stored_password.hpp"

#include <crypt.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "config/item_reader.hpp"
#include "config/text.hpp"
#include "platform/error.hpp"
#include "platform/secret.hpp"

namespace password {

namespace {

// A record is the tag, the separator and the yescrypt crypt string.
constexpr std::string_view record_start = "yescrypt:";
constexpr std::string_view scheme_prefix = "$y$";

constexpr std::array<unsigned char, 256> upper_table = [] {
  std::array<unsigned char, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = static_cast<unsigned char>(c);
  for (int c = 'a'; c <= 'z'; ++c) table[c] = static_cast<unsigned char>(c - 'a' + 'A');
  // Code page 850: each accented lower-case letter and its capital.
  constexpr std::pair<int, int> pairs[] = {
      {129, 154}, {130, 144}, {131, 182}, {132, 142}, {133, 183}, {134, 143}, {135, 128}, {136, 210},
      {137, 211}, {138, 212}, {139, 216}, {140, 215}, {141, 222}, {145, 146}, {147, 226}, {148, 153},
      {149, 227}, {150, 234}, {151, 235}, {155, 157}, {160, 181}, {161, 214}, {162, 224}, {163, 233},
      {164, 165}, {198, 199}, {228, 229}, {231, 232}, {236, 237}, {152, 'Y'}, {166, 'A'}, {167, 'O'},
  };
  for (const auto& [lower, capital] : pairs) table[lower] = static_cast<unsigned char>(capital);
  return table;
}();

void upper_in_place(std::string& text) {
  for (char& c : text) c = static_cast<char>(upper_table[static_cast<unsigned char>(c)]);
}

// Takes the same time whatever bytes differ, so a wrong guess tells nothing
// about how close it came.
bool equal_constant_time(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    difference = static_cast<unsigned char>(difference | (a[i] ^ b[i]));
  }
  return difference == 0;
}

// A phrase crypt can take: it stops at a NUL and refuses long ones, so no
// record can hold such a password.
bool hashable(std::string_view phrase) {
  return phrase.find('\0') == std::string_view::npos && phrase.size() <= longest_password;
}

static_assert(longest_password < CRYPT_MAX_PASSPHRASE_SIZE, "crypt takes every password a record may hold");

bool crypt_alphabet(std::string_view text) {
  for (const char c : text) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '/' || c == '$';
    if (!ok) return false;
  }
  return true;
}

[[noreturn]] void fail(const std::string& path, const std::string& hint) {
  throw platform::Error(
      errno == ENOMEM ? platform::ErrorCode::out_of_memory : platform::ErrorCode::illegal_function_call, path, hint);
}

// The crypt string of the phrase under the setting, "" when crypt fails.
std::string crypt_string_of(const std::string& phrase, const char* setting) {
  auto data = std::make_unique<crypt_data>();  // zeroed, as crypt_rn wants it
  const char* result = crypt_rn(phrase.c_str(), setting, data.get(), sizeof *data);
  std::string out = result != nullptr && result[0] != '*' ? result : "";
  platform::wipe(data.get(), sizeof *data);
  return out;
}

// True when a fresh setting of the usual cost hashes. libxcrypt gives EINVAL
// for every failure of yescrypt, its memory running out too, so this tells a
// record crypt refuses from a system that cannot hash at all just now.
bool hashing_works() {
  std::array<char, CRYPT_GENSALT_OUTPUT_SIZE> salt{};
  if (crypt_gensalt_rn("$y$", 0, nullptr, 0, salt.data(), static_cast<int>(salt.size())) == nullptr) return false;
  return !crypt_string_of("", salt.data()).empty();
}

// The crypt string of the phrase under the setting (a salt or a whole crypt
// string); a failure of crypt is an error, never a match.
std::string hash(const std::string& phrase, const std::string& setting, const std::string& path, const char* hint) {
  errno = 0;
  std::string out = crypt_string_of(phrase, setting.c_str());
  if (out.empty()) {
    if (errno == ENOMEM || !hashing_works())
      throw platform::Error(platform::ErrorCode::out_of_memory, path,
                            "the password hash needs more memory than this process may use");
    errno = EINVAL;
    fail(path, hint);
  }
  return out;
}

constexpr const char* damaged_hint = "the password record cannot be checked; replace the line with a new password";

}  // namespace

std::string upper(std::string_view text) {
  std::string result(text);
  upper_in_place(result);
  return result;
}

StoredPassword::~StoredPassword() { platform::wipe(value_); }

void StoredPassword::load(platform::FileSystem& files, const std::string& path) {
  platform::ByteStream stream = files.open_read(path);
  config::ItemReader reader(stream);
  std::optional<std::string> item = reader.last();
  if (!item) throw platform::Error(platform::ErrorCode::input_past_end, path);
  // The value read before goes with the read's own copy.
  value_.swap(*item);
  platform::wipe(*item);
  path_ = path;
}

bool StoredPassword::is_record() const { return value_.starts_with(record_start); }

bool StoredPassword::check(std::string_view typed) const {
  std::string text = upper(typed);
  const platform::WipeOnExit wipe_text(text);
  if (!is_record()) {
    std::string plain(config::trimmed(value_));
    const platform::WipeOnExit wipe_plain(plain);
    upper_in_place(plain);
    return equal_constant_time(text, plain);
  }
  const std::string setting = value_.substr(record_start.size());
  if (!setting.starts_with(scheme_prefix) || !crypt_alphabet(setting)) {
    errno = EINVAL;
    fail(path_, damaged_hint);
  }
  if (!hashable(text)) return false;
  return equal_constant_time(hash(text, setting, path_, damaged_hint), setting);
}

bool StoredPassword::can_store(std::string_view new_password) { return hashable(config::trimmed(new_password)); }

namespace {

// The record of a new password (upper-cased and trimmed) with a new salt.
std::string make_record(std::string_view new_password, const std::string& path) {
  std::string phrase(config::trimmed(new_password));
  const platform::WipeOnExit wipe_phrase(phrase);
  upper_in_place(phrase);
  if (!hashable(phrase)) {
    errno = EINVAL;
    fail(path, "a password must be shorter than 512 characters and hold no character 0");
  }
  std::array<char, CRYPT_GENSALT_OUTPUT_SIZE> salt{};
  errno = 0;
  // No random bytes given: libxcrypt takes the salt from the operating system.
  if (crypt_gensalt_rn("$y$", 0, nullptr, 0, salt.data(), static_cast<int>(salt.size())) == nullptr) {
    fail(path, "no salt could be made for the password record");
  }
  const std::string crypt_string = hash(phrase, salt.data(), path, "the password could not be hashed");
  // The line must read back whole as one bare item.
  if (!crypt_string.starts_with(scheme_prefix) || !crypt_alphabet(crypt_string)) {
    errno = EINVAL;
    fail(path, "the password could not be hashed");
  }
  return std::string(record_start) + crypt_string;
}

}  // namespace

void StoredPassword::change(platform::FileSystem& files, std::string_view new_password, const std::string& path) {
  std::string record = make_record(new_password, path);
  const platform::FileLock lock = files.lock(path);
  files.replace(path, record + "\r\n", platform::Keep::OwnerAndMode);
  platform::wipe(value_);  // a plain password read from an older file
  value_ = std::move(record);
  path_ = path;
}

bool StoredPassword::change_from(platform::FileSystem& files, std::string_view old_password,
                                 std::string_view new_password, const std::string& path) {
  const platform::FileLock lock = files.lock(path);
  return change_from(files, lock, old_password, new_password, path);
}

bool StoredPassword::change_from(platform::FileSystem& files, const platform::FileLock& held,
                                 std::string_view old_password, std::string_view new_password,
                                 const std::string& path) {
  // Never unlocked: a change another save makes meanwhile would be lost.
  if (!held.held()) throw std::logic_error("change_from: " + path + " is not locked");
  std::string record = make_record(new_password, path);
  if (files.exists(path)) {
    StoredPassword now;
    now.load(files, path);
    if (now.value_ != value_ && !now.check(old_password)) {
      value_.swap(now.value_);  // the one read before goes with now
      path_ = path;
      return false;
    }
  }
  files.replace(path, record + "\r\n", platform::Keep::OwnerAndMode);
  platform::wipe(value_);  // a plain password read from an older file
  value_ = std::move(record);
  path_ = path;
  return true;
}

}  // namespace password
