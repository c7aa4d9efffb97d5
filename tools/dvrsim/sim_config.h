#pragma once
// What a simulated DVR is: its channels and their camera streams, how it
// answers log-ins, what its searches find, and the faults it can be told to
// show. Plain values, so a test builds one in a few lines.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dvr_replies.h"
#include "setting_records.h"

namespace dvrsim {

// The role a connection has taken; known from the first command after log-in.
// Any is only a query value: every connection.
enum class ConnectionKind { Any, Unknown, Report, Live, Search };
std::string_view KindName(ConnectionKind kind);

struct ChannelSetup {
  std::filesystem::path stream;  // Annex-B H.264 looped as the camera; empty = no camera
  int rateCode = 0;              // 0-4: 30/15/7/3/1 fps (NTSC), 25/12/6/3/1 (PAL)
  int resolution = 2;            // resolution index of descriptors and channel table (0-7)
  bool pal = false;
  bool audio = true;             // IMA ADPCM tone with the frames
  bool ptz = false;              // camera can be steered (camera information)
  int playbackSeconds = 3;       // seconds a playback finds; empty blocks after that
  // Every n-th KiB of sound carries the tone an octave up (0 = never), and
  // soundMarked is called (on the sending thread) as the frame that carries
  // it is handed out to be sent: a listener can time the way to the speaker.
  int soundMarkEvery = 0;
  std::function<void()> soundMarked = {};
  // The moment the stream's loop starts again (its first picture) also
  // sounds: 0.1 s of three times the channel's tone from that moment's
  // sample on, in whichever KiB covers it (sent once complete, as ever).
  // loopStarted is called (on the sending thread) as that first picture's
  // frame is handed out to be sent.
  bool burstAtLoopStart = false;
  std::function<void()> loopStarted = {};
};

struct LoginScript {
  // Headers asking for the log-in line before the DVR accepts; the greeting
  // that opens every connection is the first, so 1 accepts the first right
  // log-in line and 0 accepts at once without one.
  int refusals = 1;
  bool alwaysRefuse = false;
  // Accept with result 2: the report and live connections take it as
  // accepted, the search connection as "used by another user".
  bool busy = false;
};

// The setting port (command port + 1): the DVR's configuration block, its
// version and disks, and uploads of configuration sections.
struct SettingSetup {
  // The block's layout follows the channel count: more than 4 channels give
  // the 16-channel layout (type 20), otherwise the 4-channel one (type 10).
  bool pal = false;          // 576 video lines and VOP mode 1 (the 25-based rates)
  bool refuseLogin = false;  // answer every log-in with opcode 36
  std::uint8_t uploadResult = 0;  // result of every acknowledgement; 0 applies the upload
  dvrsetting::VersionRecord version{1, 4, 12, "2024-03-18", "DVR simulator"};
  dvrsetting::DiskTable disks{{{38, 0, 262144000}, {0, 0, 0}, {47, 1, 3145728}}};
};

struct SimConfig {
  int channels = 4;  // 1-16; 16 makes report records 152 bytes long
  std::string userId;    // the one account the DVR knows; empty accepts no log-in line
  std::string password;
  LoginScript login;
  std::vector<ChannelSetup> channel;  // one per channel; missing ones have no camera
  std::size_t livePacketSize = 4096;  // live packet length with its 8-byte header, 9-65535
  bool livePacing = true;  // false: live frames go out as fast as the connection takes them
  std::chrono::milliseconds reportPeriod{0};  // 0 = report records only on demand
  dvrproto::AvailabilityMap hourMap;          // answer to every hour query
  std::uint32_t dayMask = 0;                  // days of the month with recordings
  dvrproto::AvailabilityMap minuteMap;        // answer to every minute query
  SettingSetup setting;
  // One line per connection, log-in and command; never a password.
  std::function<void(const std::string&)> log;
};

enum class FaultMode {
  None,
  CloseMidFrame,     // send half of the next item, then close the connection
  Stall,             // send nothing more, keep the connection open and reading
  OversizeLength,    // once: a length beyond what the item may announce
  Garbage,           // once: noise bytes in place of the next item
  ResetConnections,  // new connections are reset right after accept
  SilentGreeting,    // new connections are accepted and then hear nothing, ever (a hung DVR)
  HalfGreeting,      // new connections hear half of the greeting, then nothing, ever
  Trickle,           // once: the next item goes out one byte per trickleGap
};

// Faults of the setting port. Each hits every reply whose opcode matches the
// plan's while it is set.
enum class SettingFault {
  None,
  OneByteWrites,     // the reply goes out one byte per send
  OversizeHeader,    // a header announcing one byte more than any reply may carry, nothing after it
  BadOpcode,         // a header with opcode 176 in place of the reply
  BadSubCode,        // the reply's header with second code 11
  ShortBlock,        // a configuration reply 100 bytes short of its layout (its header says so)
  CloseMidPayload,   // the first half of the reply (header and half the payload), then the connection closes
  StallMidPayload,   // the first half of the reply, then silence: nothing more is sent, the connection stays open
  NeverAcknowledge,  // uploads are recorded but neither applied nor acknowledged
  Trickle,           // the reply goes out one byte per trickleGap
};

struct SettingFaultPlan {
  SettingFault mode = SettingFault::None;
  int opcode = -1;  // -1: every reply; else only replies with this opcode (0: the log-in answer)
  std::chrono::milliseconds trickleGap{500};
};

// A fault hits a connection of the target kind once that connection has sent
// `afterItems` items normally (items: camera information, report records,
// live frames, search replies).
struct FaultPlan {
  FaultMode mode = FaultMode::None;
  ConnectionKind target = ConnectionKind::Any;
  int afterItems = 0;
  std::chrono::milliseconds trickleGap{500};  // Trickle
};

}  // namespace dvrsim
