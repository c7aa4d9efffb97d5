/*
 * Builds the text lines sent to a DVR from fixed words and decimal numbers. The two builders that
 * take operator text or a time return nullopt when the value cannot go on the wire. AnswerTo
 * matches the start of a sent search-connection line to the reply code the DVR answers it with.
 */
#include "dvr_commands.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "dvr_replies.h"

namespace dvrproto {
namespace {

std::string Num(std::int64_t value) { return std::to_string(value); }

}  // namespace

bool IsCommandWord(std::string_view text) {
  return std::none_of(text.begin(), text.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    // Every byte at or below the blank, and DEL, fails. Bytes from 0x80 upward pass, so UTF-8 text
    // is accepted.
    return b <= 0x20 || b == 0x7F;
  });
}

std::optional<std::string> LoginCommand(std::string_view userId, std::string_view password) {
  // An empty password passes IsCommandWord, so only the user ID is tested for emptiness.
  if (userId.empty() || !IsCommandWord(userId) || !IsCommandWord(password)) return std::nullopt;
  std::string line = "login ";
  line.append(userId).append(" ").append(password).append(" \n");
  return line;
}

std::string CameraInfoCommand() { return "!input info camera\n"; }
std::string ReportStartCommand() { return "report -X -S\n"; }
std::string ReportStopCommand() { return "report -T\n"; }
std::string KeepAliveCommand() { return "-------\n"; }

std::string PtzChannelCommand(int channel) { return "!preview ptz -c " + Num(channel) + "\n"; }

std::string PtzCommand(PtzOperation operation) {
  return "!preview ptz -o " + Num(static_cast<int>(operation)) + "\n";
}

std::string LiveStartCommand(int channelMask) { return "view -X -S -A -m " + Num(channelMask) + "\n"; }
std::string LiveStopCommand() { return "view -T\n"; }

std::string SearchHoursCommand(int year, int month, int day) {
  return "search -c -1 " + Num(year) + " " + Num(month) + " " + Num(day) + "\n";
}

std::string SearchMinutesCommand(int year, int month, int day, int hour) {
  return "search -c -1 " + Num(year) + " " + Num(month) + " " + Num(day) + " " + Num(hour) + "\n";
}

std::optional<std::string> PlaybackStartCommand(int channelMask, std::int64_t startTime) {
  // For example, 2147483647 passes, while 2147483648 and -1 both give nullopt.
  if (startTime < 0 || startTime > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return "pback -S -m " + Num(channelMask) + " -t " + Num(startTime) + "\n";
}

std::string PlaybackBlockCommand(int channel) { return "pback -s " + Num(channel) + " 0 30\n"; }
std::string PlaybackNextCommand() { return "pback -n\n"; }
std::string PlaybackStopCommand() { return "pback -T\n"; }

std::optional<std::int32_t> AnswerTo(std::string_view line) {
  if (line.starts_with("search ")) return kCodeQueryAnswer;
  // The comparison is against the whole command including its newline, so only the exact line
  // "pback -n\n" matches.
  if (line.starts_with("pback -S ") || line == PlaybackNextCommand()) return kCodeChannelTable;
  constexpr std::string_view kBlock = "pback -s ";
  if (!line.starts_with(kBlock)) return std::nullopt;
  const std::string_view rest = line.substr(kBlock.size());
  int channel = -1;
  // from_chars stops at the blank after the digits. For "pback -s 3 0 30\n", channel becomes 3 and
  // the result is kCodeFirstBlock + 3.
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), channel);
  // A line with no digits, or with a channel outside 0 to kMaxChannels-1 (a leading minus
  // included), gets no reply code.
  if (error != std::errc() || end == rest.data() || channel < 0 || channel >= kMaxChannels) return std::nullopt;
  return kCodeFirstBlock + channel;
}

}  // namespace dvrproto
