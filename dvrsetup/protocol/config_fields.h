#pragma once
// The fields of the configuration sections the client reads and edits. Each
// codec works on the bytes of one whole section (as SectionBytes gives them,
// or a copy staged for an upload) and checks that size first: a section of
// the wrong size reads as nothing and takes no write. ByteSpan a codec does not
// name are never touched, so an edited section goes back to the DVR with
// everything else as the DVR sent it. Integers are little-endian; indexes are
// range-checked (an index outside the layout reads as nothing).
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "config_layout.h"

namespace dvrsetting {

using ByteSpan = std::span<std::uint8_t>;
using ConstByteSpan = std::span<const std::uint8_t>;

// How many entries the pages' lists have for each stored index. A stored
// value outside its range matches no entry: it shows blank and goes back
// unchanged unless the operator picks an entry.
inline constexpr int kResolutionCount = 3;   // "FULL D1", "HALF D1", "CIF"
inline constexpr int kRateCount = 5;         // 30/15/7/3/1 or 25/12/6/3/1 images per second
inline constexpr int kQualityCount = 6;      // "Max" ... "Min"
inline constexpr int kContactTypeCount = 2;  // sensors and alarm outputs: "NO", "NC"
inline constexpr int kSensitivityLevels = 10;
inline constexpr int kDwellCount = 8;

// Dwell times: list code 0-7 stands for 1, 3, 10, 30, 60, 180, 600, 1800 s.
int DwellSeconds(int code);  // a code outside 1-7 gives 1 s
int DwellCode(int seconds);  // -1 for a time no code stands for

// Texts sit in fixed rooms and end at their first zero or at the room's end.
std::string ReadText(ConstByteSpan bytes, std::size_t offset, std::size_t room);
// Writes text and its terminating zero into its room. A text equal to the
// one stored stays byte for byte (even one that fills its room without a
// zero). False, with nothing written, when text and zero do not fit the room
// or text holds a zero byte.
bool WriteText(ByteSpan bytes, std::size_t offset, std::size_t room, std::string_view text);
// Whether WriteText would take text in a room that now holds `stored`.
bool TextFits(std::string_view text, std::size_t room, std::string_view stored = {});

// Section 100: system configuration (20 bytes in both layouts).
struct SystemSettings {
  std::int32_t blockType = 0;  // 10 or 20
  std::int8_t systemId = 0;
};
std::optional<SystemSettings> ReadSystem(ConstByteSpan section);
bool WriteSystem(ByteSpan section, const SystemSettings& settings);

// Section 101: channel configuration; the name of channel i at +2 + 36 i.
inline constexpr std::size_t kChannelNameRoom = 36;
std::optional<std::string> ReadChannelName(const Layout& layout, ConstByteSpan section, int channel);
bool WriteChannelName(const Layout& layout, ByteSpan section, int channel, std::string_view name);

// Action words of an event (sensor, motion, video loss) of one channel: A
// bits 0-3 alarm outputs 1-4, bit 4 the beep; B bit 0 pop-up, bit 1 e-mail.
struct ActionWords {
  std::int32_t a = 0;
  std::int32_t b = 0;
};
inline constexpr std::int32_t kActionAlarmMask = 0x0F;
inline constexpr std::int32_t kActionBeep = 0x10;
inline constexpr std::int32_t kActionPopup = 0x01;
inline constexpr std::int32_t kActionMail = 0x02;
// The action words of `channel` in section 104, 111 or 112; nothing for
// another section or channel.
std::optional<ActionWords> ReadActions(const Layout& layout, int sectionCode, ConstByteSpan section, int channel);
bool WriteActions(const Layout& layout, int sectionCode, ByteSpan section, int channel, const ActionWords& words);

// Section 104: one sensor (alarm input) record per channel.
inline constexpr std::size_t kSensorTitleRoom = 17;  // up to the type byte
inline constexpr int kSensorTitleChars = 12;         // what the Setup page lets one type
struct SensorRecord {
  std::string title;
  std::uint8_t type = 0;  // 0 "NO", 1 "NC"
  ActionWords actions;
};
std::optional<SensorRecord> ReadSensor(const Layout& layout, ConstByteSpan section, int sensor);
bool WriteSensor(const Layout& layout, ByteSpan section, int sensor, const SensorRecord& record);

// Section 105: alarm outputs (104 bytes in both layouts): the dwell time and
// five records; 0-3 are outputs No. 1-4, 4 belongs to the beep.
inline constexpr int kAlarmOutputs = 4;
inline constexpr int kAlarmOutRecords = 5;
inline constexpr std::size_t kAlarmOutTitleRoom = 16;
struct AlarmOutRecord {
  std::string title;
  std::int32_t type = 0;  // 0 "NO", 1 "NC"
};
std::optional<std::int32_t> ReadAlarmDwellSeconds(ConstByteSpan section);
bool WriteAlarmDwellSeconds(ByteSpan section, std::int32_t seconds);
std::optional<AlarmOutRecord> ReadAlarmOut(ConstByteSpan section, int output);
bool WriteAlarmOut(ByteSpan section, int output, const AlarmOutRecord& record);

// Section 109: record configuration. Rates and qualities are list indexes,
// dwell times seconds.
struct RecordSettings {
  std::uint8_t resolution = 0;  // 0 "FULL D1", 1 "HALF D1", 2 "CIF"
  std::int32_t eventDwell = 0;
  std::uint8_t eventRate = 0;
  std::uint8_t eventQuality = 0;
  std::uint8_t scheduleRate = 0;
  std::uint8_t scheduleQuality = 0;
  std::int32_t panicDwell = 0;
  std::uint8_t panicRate = 0;
  std::uint8_t panicQuality = 0;
};
std::optional<RecordSettings> ReadRecord(const Layout& layout, ConstByteSpan section);
bool WriteRecord(const Layout& layout, ByteSpan section, const RecordSettings& settings);

// Section 111: a 12-byte head, then one motion record per channel. The cell
// grid is 45 columns by 15 rows (NTSC, 22 words) or 18 rows (PAL, 26 words);
// cell (row, col) is bit n = row * 45 + col: word n / 32, counted from the
// word's most significant bit.
inline constexpr int kMotionColumns = 45;
inline constexpr int kMotionRowsNtsc = 15;
inline constexpr int kMotionRowsPal = 18;
inline constexpr int kMotionWordsNtsc = 22;
inline constexpr int kMotionWordsPal = 26;
inline constexpr std::size_t kMotionHead = 12;
using MotionGrid = std::array<std::uint32_t, kMotionWordsPal>;  // all 26 words, whatever the video type
// Sensitivity is stored as 50 - 5 * level for levels 0-9.
struct MotionRecord {
  std::uint8_t enabled = 0;
  std::uint8_t daytime = 0;
  std::uint8_t nighttime = 0;
  MotionGrid grid{};
  std::uint16_t selectedCells = 0;
  ActionWords actions;
};
std::optional<MotionRecord> ReadMotion(const Layout& layout, ConstByteSpan section, int channel);
bool WriteMotion(const Layout& layout, ByteSpan section, int channel, const MotionRecord& record);
// Offset of a channel's record inside section 111.
std::size_t MotionRecordOffset(const Layout& layout, int channel);
// Rows of the grid for a video type (1 NTSC, 2 PAL); 0 for any other.
int MotionRows(int videoType);
// Cells outside 45 x 18 read as clear and are not written.
bool MotionCell(const MotionGrid& grid, int row, int col);
void SetMotionCell(MotionGrid& grid, int row, int col, bool set);

// Section 114: network and e-mail (556 bytes in both layouts).
inline constexpr std::size_t kServerNameRoom = 196;
inline constexpr std::size_t kSenderRoom = 64;
inline constexpr std::size_t kReceiverRoom = 128;  // up to the byte before the streaming fields
struct NetworkSettings {
  std::uint8_t mailEnabled = 0;
  std::uint8_t serverByName = 0;  // 1: the server name is used, 0: the address
  std::array<std::uint8_t, 4> serverAddress{};
  std::string serverName;
  std::string sender;
  std::string receiver;
  std::uint8_t streamRate = 0;
  std::uint8_t streamQuality = 0;
  std::int32_t streamResolution = 0;
};
std::optional<NetworkSettings> ReadNetwork(ConstByteSpan section);
// False, with nothing written, when a text does not fit its room.
bool WriteNetwork(ByteSpan section, const NetworkSettings& settings);

// Section 115: display configuration.
inline constexpr std::int16_t kNtscVideoLines = 480;
inline constexpr std::int16_t kPalVideoLines = 576;
struct DisplaySettings {
  std::int16_t videoLines = 0;  // 480 NTSC, 576 PAL
  std::int8_t vopMode = 0;      // 0: the 30-based rate list, otherwise the 25-based
};
std::optional<DisplaySettings> ReadDisplay(const Layout& layout, ConstByteSpan section);
bool WriteDisplay(const Layout& layout, ByteSpan section, const DisplaySettings& settings);
// 1 for 480 lines (NTSC), 2 for 576 (PAL), else 0.
int VideoType(std::int16_t videoLines);

}  // namespace dvrsetting
