#pragma once
// The options of the dvrsim program.
#include <cstdint>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "sim_config.h"

namespace dvrsim {

struct ProgramOptions {
  std::uint16_t port = 0;
  SimConfig config;
  SettingFaultPlan settingFault;  // set once the simulator runs
};

// `defaultStream` feeds every channel unless --stream names another file.
// Returns the options, or the text of what is wrong.
std::variant<ProgramOptions, std::string> ParseProgramOptions(const std::vector<std::string>& args,
                                                              const std::filesystem::path& defaultStream);

std::string ProgramUsage();

}  // namespace dvrsim
