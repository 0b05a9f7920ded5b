/*
 * Writes the system log's line for a run of a command on a file. The constructor settles the
 * absolute path, and from the table of writing commands whether and to which facility to log;
 * written and failed then obey that and stay silent on a dry run. checked bypasses the table.
 */
#include "cfgtool/write_log.hpp"

#include <filesystem>
#include <system_error>

namespace cfgtool {

namespace {

struct Writer {
  std::string_view command;
  platform::LogFacility facility;
};

// The commands that write a file, and where their lines go.
constexpr Writer writers[] = {
    {"import", platform::LogFacility::User},    {"new", platform::LogFacility::User},
    {"set", platform::LogFacility::User},       {"set-menu", platform::LogFacility::User},
    {"set-title", platform::LogFacility::User}, {"password", platform::LogFacility::AuthPriv},
};

// Normalising is lexical, so sub/../menu.cfg becomes menu.cfg without looking at the disk or
// following links. If no absolute path can be had, the path is logged as given.
std::string absolute(const std::string& path) {
  std::error_code error;
  const std::filesystem::path full = std::filesystem::absolute(path, error);
  return error ? path : full.lexically_normal().string();
}

}  // namespace

WriteLog::WriteLog(platform::EventLog& log, std::string_view command, const std::string& path)
    : log_(log), command_(command), file_(absolute(path)) {
  // The name must match whole: "password --verify" finds no entry, so writes_ stays false.
  for (const Writer& writer : writers)
    if (writer.command == command) {
      writes_ = true;
      facility_ = writer.facility;
    }
}

void WriteLog::written(const WriteOutcome& outcome, const WriteMode& mode) {
  if (writes_ && !mode.dry_run) log({{"result", outcome.changed ? "changed" : "unchanged"}});
}

void WriteLog::failed(std::string_view error, const WriteMode& mode) {
  if (writes_ && !mode.dry_run) log({{"result", "failed"}, {"error", std::string(error)}});
}

// Does not depend on writes_, because verifying a password is no write yet must be logged, and
// under a name and facility of its own.
void WriteLog::checked(bool accepted) {
  log_.log(platform::LogFacility::AuthPriv, "password-check",
           {{"file", file_}, {"result", accepted ? "accepted" : "failed"}});
}

void WriteLog::log(std::initializer_list<platform::LogField> fields) {
  // The file comes first in the line, ahead of the result and any error; the tests compare whole
  // lines and rely on this order.
  std::vector<platform::LogField> all = {{"file", file_}};
  all.insert(all.end(), fields.begin(), fields.end());
  log_.log(facility_, command_, all);
}

}  // namespace cfgtool
