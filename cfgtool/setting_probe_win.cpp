#include <filesystem>

#include "cfgtool/setting.hpp"

namespace cfgtool {

namespace {

// Windows keeps who may read and write in access lists, not in mode bits:
// only what is there is told.
class SystemProbe final : public SettingProbe {
 public:
  PathFacts facts(const std::string& path) override {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(std::filesystem::u8path(path), error);
    PathFacts facts;
    if (error || !std::filesystem::exists(status)) return facts;
    facts.type = std::filesystem::is_regular_file(status) ? PathFacts::Type::file
                 : std::filesystem::is_directory(status)  ? PathFacts::Type::directory
                                                          : PathFacts::Type::other;
    facts.executable = facts.type == PathFacts::Type::file;
    return facts;
  }
};

}  // namespace

std::unique_ptr<SettingProbe> system_probe() { return std::make_unique<SystemProbe>(); }

}  // namespace cfgtool
