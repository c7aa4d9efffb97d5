#pragma once
// A command line as the DVR reads it: which command, and its numbers.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sim_config.h"

namespace dvrsim {

enum class CommandType {
  Unknown,
  Login,
  CameraInfo,
  ReportStart,
  ReportStop,
  KeepAlive,
  PtzChannel,
  Ptz,
  LiveStart,
  LiveStop,
  SearchHours,
  SearchMinutes,
  PlaybackStart,
  PlaybackBlock,
  PlaybackNext,
  PlaybackStop,
};

struct ReceivedCommand {
  CommandType type = CommandType::Unknown;
  std::vector<std::int64_t> numbers;  // in line order
  std::string userId;                 // log-in only
  std::string password;               // log-in only
};

// `line` is without its "\n". Words are split at blanks; a log-in line keeps
// its password as it is (empty included).
ReceivedCommand ParseCommand(std::string_view line);

// The connection a command belongs to; Unknown for log-in, keep-alive and
// unknown lines, which may come on any connection.
ConnectionKind KindOf(CommandType type);

// The line as it may be printed: a log-in shows its user ID only.
std::string PrintableLine(std::string_view line);

}  // namespace dvrsim
