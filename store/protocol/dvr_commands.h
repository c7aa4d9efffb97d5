#pragma once
// The text command lines the program sends to a DVR on its command port. Each
// is one ASCII line ending in "\n"; the DVR splits it at blanks, so text the
// operator typed may carry neither a blank nor a control character (a newline
// would end the line early and let the rest act as a second command).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dvrproto {

// True when text can stand as one word of a command line: no blank, no
// control character (0x00-0x1F, 0x7F). Empty text passes; callers decide
// whether an empty word is acceptable.
bool IsCommandWord(std::string_view text);

// "login <user> <password> \n" (the blank before the newline is what the DVR
// expects). Refused when the user ID is empty or either text is not a
// command word. An empty password is sent as it is.
std::optional<std::string> LoginCommand(std::string_view userId, std::string_view password);

// Report connection.
std::string CameraInfoCommand();   // ask for the camera information
std::string ReportStartCommand();  // start sending report records
std::string ReportStopCommand();   // stop report records
std::string KeepAliveCommand();    // keep-alive line

// Chooses the camera (0-based channel) that PTZ operations address.
std::string PtzChannelCommand(int channel);

// The thirteen PTZ operations the DVR knows, by their wire codes.
enum class PtzOperation : int {
  Stop = 0,
  Left = 1,
  Right = 2,
  Up = 3,
  Down = 4,
  UpLeft = 5,
  UpRight = 6,
  DownLeft = 7,
  DownRight = 8,
  ZoomFrameRight = 9,
  ZoomFrameLeft = 10,
  FocusFrameLeft = 11,
  FocusFrameRight = 12,
};
std::string PtzCommand(PtzOperation operation);

// Live connection: start live video and audio for a channel mask (bit i =
// channel i), and stop it.
std::string LiveStartCommand(int channelMask);
std::string LiveStopCommand();

// Search connection: which hours of a date hold recordings (the answer also
// carries the month's days), and which minutes of an hour.
std::string SearchHoursCommand(int year, int month, int day);
std::string SearchMinutesCommand(int year, int month, int day, int hour);

// Starts a playback of the channels in the mask at startTime (seconds since
// 1970-01-01 UTC). The DVR reads a 32-bit number, so a time before 1970 or
// past 2038 (including -1 from a failed local-time conversion) is refused.
std::optional<std::string> PlaybackStartCommand(int channelMask, std::int64_t startTime);
std::string PlaybackBlockCommand(int channel);  // next block of one channel (0-based)
std::string PlaybackNextCommand();              // go on with the next second
std::string PlaybackStopCommand();

// The code of the reply the DVR answers this line of the search connection
// with (QV_SREPLY_HEADER::AnswerCode): a query's answer (kCodeQueryAnswer),
// the channel table for a playback's start and for its next second, channel
// n's block (kCodeFirstBlock + n) for its block request; nullopt for a line
// it does not answer (the stop, the keep-alive line, a block of no channel).
std::optional<std::int32_t> AnswerTo(std::string_view line);

}  // namespace dvrproto
