/*
 * Parses a received text line into a command type and its numbers, maps command types to
 * connection kinds, and masks log-in passwords for printing. Log-in lines are recognized by their
 * prefix and split by hand. Every other line is split into blank-separated words and tried against
 * a fixed table of shapes, where the first full match wins. A line that matches no shape comes
 * back as Unknown with no numbers.
 */
#include "received_command.h"

#include <array>
#include <charconv>

namespace dvrsim {
namespace {

// Command shapes; "#" stands for a number.
struct Shape {
  // Split by the same Words function as the line, so extra blanks on either side never matter.
  std::string_view words;
  CommandType type;
};

// No two shapes can match one line, because shapes with equal word counts differ in some fixed
// word, so table order never decides the result.
constexpr std::array<Shape, 14> kShapes = {{
    {"!input info camera", CommandType::CameraInfo},
    {"report -X -S", CommandType::ReportStart},
    {"report -T", CommandType::ReportStop},
    {"-------", CommandType::KeepAlive},
    {"!preview ptz -c #", CommandType::PtzChannel},
    {"!preview ptz -o #", CommandType::Ptz},
    {"view -X -S -A -m #", CommandType::LiveStart},
    {"view -T", CommandType::LiveStop},
    {"search -c -1 # # #", CommandType::SearchHours},
    {"search -c -1 # # # #", CommandType::SearchMinutes},
    {"pback -S -m # -t #", CommandType::PlaybackStart},
    {"pback -s # # #", CommandType::PlaybackBlock},
    {"pback -n", CommandType::PlaybackNext},
    {"pback -T", CommandType::PlaybackStop},
}};

constexpr std::string_view kLoginPrefix = "login ";

std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  while (!text.empty()) {
    // Runs of blanks count as one separator, and leading or trailing blanks yield no empty words;
    // only ' ' separates, so a tab stays inside a word.
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    text.remove_prefix(start);
    // find gives npos for the last word; min caps it at the remaining length.
    const std::size_t end = std::min(text.find(' '), text.size());
    words.push_back(text.substr(0, end));
    text.remove_prefix(end);
  }
  return words;
}

bool Matches(const Shape& shape, const std::vector<std::string_view>& words, std::vector<std::int64_t>& numbers) {
  const auto pattern = Words(shape.words);
  // Word counts must agree, so a line with one extra word matches nothing.
  if (pattern.size() != words.size()) return false;
  // A shape that fails halfway can leave partial numbers here; ParseCommand clears them when
  // nothing matches.
  numbers.clear();
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (pattern[i] != "#") {
      if (pattern[i] != words[i]) return false;
      continue;
    }
    std::int64_t value = 0;
    const auto* end = words[i].data() + words[i].size();
    // from_chars takes a leading minus but no plus sign; a value past the int64 range fails, and
    // ptr != end rejects trailing text, so "12a" fails the whole shape.
    const auto [ptr, ec] = std::from_chars(words[i].data(), end, value);
    if (ec != std::errc() || ptr != end) return false;
    numbers.push_back(value);
  }
  return true;
}

// "login <user> <password> \n": the user ends at the first blank, the password
// at the blank before the line's end (it may be empty).
ReceivedCommand ParseLogin(std::string_view rest) {
  // Rest "user1 abc " gives user "user1" and password "abc"; rest "user1" gives an empty password.
  ReceivedCommand command{CommandType::Login, {}, {}, {}};
  const std::size_t blank = rest.find(' ');
  command.userId = std::string(rest.substr(0, blank));
  if (blank == std::string_view::npos) return command;
  std::string_view password = rest.substr(blank + 1);
  // Only one blank is cut from the end, so "user1 a  " keeps the password "a ".
  if (!password.empty() && password.back() == ' ') password.remove_suffix(1);
  command.password = std::string(password);
  return command;
}

}  // namespace

ReceivedCommand ParseCommand(std::string_view line) {
  // The prefix is tested on the raw line, so a log-in line with leading blanks parses as Unknown.
  if (line.starts_with(kLoginPrefix)) return ParseLogin(line.substr(kLoginPrefix.size()));
  const auto words = Words(line);
  ReceivedCommand command;
  for (const Shape& shape : kShapes) {
    if (Matches(shape, words, command.numbers)) {
      command.type = shape.type;
      return command;
    }
  }
  command.numbers.clear();
  return command;
}

ConnectionKind KindOf(CommandType type) {
  switch (type) {
    case CommandType::CameraInfo:
    case CommandType::ReportStart:
    case CommandType::ReportStop:
    case CommandType::PtzChannel:
    case CommandType::Ptz:
      return ConnectionKind::Report;
    case CommandType::LiveStart:
    case CommandType::LiveStop:
      return ConnectionKind::Live;
    case CommandType::SearchHours:
    case CommandType::SearchMinutes:
    case CommandType::PlaybackStart:
    case CommandType::PlaybackBlock:
    case CommandType::PlaybackNext:
    case CommandType::PlaybackStop:
      return ConnectionKind::Search;
    default:
      return ConnectionKind::Unknown;
  }
}

std::string PrintableLine(std::string_view line) {
  if (!line.starts_with(kLoginPrefix)) {
    std::string text;
    // Control bytes below 0x20 and DEL become '?', so a stray carriage return cannot garble the
    // log; bytes from 0x80 up pass through.
    for (char c : line) text += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
    return text;
  }
  // A user ID holds no blank, so it never starts with the prefix, and this call always takes the
  // first branch.
  return "login " + PrintableLine(ParseLogin(line.substr(kLoginPrefix.size())).userId) + " (password withheld)";
}

}  // namespace dvrsim
