/*
 * Reads and writes typed fields of the DVR's setting sections at fixed byte offsets, with integers
 * in little-endian order. Each Read/Write pair first checks that the span's size matches the
 * section. The size comes from PlaceOf for sections that differ by layout, and from a constant
 * otherwise. Channel and record indexes are checked as well. A Read gives nothing and a Write
 * returns false on any mismatch. Texts are zero-terminated inside a fixed room and are rewritten
 * only when they change. Helpers also map dwell codes to seconds and address single cells of the
 * motion grid bitmap.
 */
#include "config_fields.h"

#include <algorithm>
#include <cstring>

#include "wire_bytes.h"

namespace dvrsetting {
namespace {

// Dwell codes are indexes into this table: code 3 is 30 seconds, code 7 is 1800.
constexpr std::array<int, kDwellCount> kDwellSeconds = {1, 3, 10, 30, 60, 180, 600, 1800};

// Sizes of the sections that are the same in both layouts.
constexpr std::size_t kSystemSize = 20;
constexpr std::size_t kAlarmOutSize = 104;
constexpr std::size_t kNetworkSize = 556;

// Section 100.
constexpr std::size_t kBlockTypeAt = 0;
constexpr std::size_t kSystemIdAt = 16;
// Section 101.
constexpr std::size_t kChannelNameAt = 2;
constexpr std::size_t kChannelNameStride = 36;
// Section 104, within a sensor record.
constexpr std::size_t kSensorTypeAt = 17;
constexpr std::size_t kSensorActionAt = 28;
// Section 105.
constexpr std::size_t kAlarmDwellAt = 0;
constexpr std::size_t kAlarmTitleAt = 4;
constexpr std::size_t kAlarmTypeAt = 20;
constexpr std::size_t kAlarmStride = 20;
// Section 109; the schedule and panic fields are relative to the layout's t.
constexpr std::size_t kResolutionAt = 2;
constexpr std::size_t kEventDwellAt = 8;
constexpr std::size_t kEventRateAt = 12;
constexpr std::size_t kEventQualityAt = 13;
constexpr std::size_t kScheduleRateAt = 1;
constexpr std::size_t kScheduleQualityAt = 2;
constexpr std::size_t kPanicDwellAt = 4;
constexpr std::size_t kPanicRateAt = 8;
constexpr std::size_t kPanicQualityAt = 9;
// Section 111, within a motion record.
constexpr std::size_t kMotionEnabledAt = 0;
constexpr std::size_t kDaytimeAt = 1;
constexpr std::size_t kNighttimeAt = 2;
constexpr std::size_t kGridAt = 8;
constexpr std::size_t kSelectedCellsAt = 264;
constexpr std::size_t kMotionActionAt = 276;
// Section 112.
constexpr std::size_t kVideoLossActionAt = 12;
// Section 114.
constexpr std::size_t kMailEnabledAt = 36;
constexpr std::size_t kServerByNameAt = 38;
constexpr std::size_t kServerAddressAt = 40;
constexpr std::size_t kServerNameAt = 44;
constexpr std::size_t kSenderAt = 240;
constexpr std::size_t kReceiverAt = 304;
constexpr std::size_t kStreamRateAt = 433;
constexpr std::size_t kStreamQualityAt = 434;
constexpr std::size_t kStreamResolutionAt = 436;
// Section 115.
constexpr std::size_t kVideoLinesAt = 2;
constexpr std::size_t kVopModeAt = 5;

// A code that the layout does not place, or a size that differs from the placed one, fails.
bool IsSection(const Layout& layout, int code, std::size_t size) {
  const auto place = PlaceOf(layout, code);
  return place && place->size == size;
}

bool IsChannel(const Layout& layout, int channel) { return channel >= 0 && channel < layout.channels; }

std::int32_t ReadI32(ConstByteSpan bytes, std::size_t at) { return dvrproto::ReadLeI32(bytes, at); }
void WriteI32(ByteSpan bytes, std::size_t at, std::int32_t value) { dvrproto::WriteLe32(bytes, at, std::uint32_t(value)); }

// Word A is at `at` and word B at at + 4, each a signed 32-bit little-endian value.
ActionWords ReadWords(ConstByteSpan bytes, std::size_t at) { return {ReadI32(bytes, at), ReadI32(bytes, at + 4)}; }
void WriteWords(ByteSpan bytes, std::size_t at, const ActionWords& words) {
  WriteI32(bytes, at, words.a);
  WriteI32(bytes, at + 4, words.b);
}

// Sensor actions sit 28 bytes into each sensor record. Motion actions sit 276 bytes into each
// motion record. Video-loss actions start at 12 and repeat every videoLossStride bytes, so channel
// 2 is at 12 + 2 * stride.
std::optional<std::size_t> ActionOffset(const Layout& layout, int sectionCode, int channel) {
  if (!IsChannel(layout, channel)) return std::nullopt;
  const auto c = std::size_t(channel);
  switch (sectionCode) {
    case kAlarmInSection: return c * layout.sensorRecord + kSensorActionAt;
    case kMotionSection: return MotionRecordOffset(layout, channel) + kMotionActionAt;
    case kVideoLossSection: return kVideoLossActionAt + c * layout.videoLossStride;
    default: return std::nullopt;
  }
}

}  // namespace

// Code 0 and any code outside the table both give 1 second.
int DwellSeconds(int code) { return code >= 1 && code < kDwellCount ? kDwellSeconds[std::size_t(code)] : 1; }

// Only exact table values map: 5 seconds gives -1, and 1 second gives 0.
// DwellSeconds(DwellCode(s)) returns s for every value in the table.
int DwellCode(int seconds) {
  const auto found = std::find(kDwellSeconds.begin(), kDwellSeconds.end(), seconds);
  return found == kDwellSeconds.end() ? -1 : int(found - kDwellSeconds.begin());
}

// Stops at the first zero byte or at the end of the room. A room filled without a terminator
// therefore reads as all its bytes.
std::string ReadText(ConstByteSpan bytes, std::size_t offset, std::size_t room) {
  const auto text = bytes.subspan(offset, room);
  const auto end = std::find(text.begin(), text.end(), std::uint8_t(0));
  return std::string(text.begin(), end);
}

// A text equal to the stored one always fits, even if it fills the room with no terminator. A new
// text needs one byte for its terminator, so a room of 36 takes 35 characters. An embedded zero is
// refused because it would cut the text when read back.
bool TextFits(std::string_view text, std::size_t room, std::string_view stored) {
  if (text.find('\0') != std::string_view::npos) return false;
  return text == stored || text.size() + 1 <= room;
}

bool WriteText(ByteSpan bytes, std::size_t offset, std::size_t room, std::string_view text) {
  const std::string stored = ReadText(bytes, offset, room);
  if (!TextFits(text, room, stored)) return false;
  // An unchanged text writes nothing, so the stored bytes, including any bytes after the
  // terminator, stay exactly as they were.
  if (text == stored) return true;
  // Bytes after the new terminator keep their old contents. Writing "ab" over "abcd" leaves "ab",
  // 0, "d".
  std::memcpy(bytes.data() + offset, text.data(), text.size());
  bytes[offset + text.size()] = 0;
  return true;
}

std::optional<SystemSettings> ReadSystem(ConstByteSpan section) {
  if (section.size() != kSystemSize) return std::nullopt;
  // systemId is the signed byte at 16, and blockType is the 32-bit value at 0.
  return SystemSettings{ReadI32(section, kBlockTypeAt), std::int8_t(section[kSystemIdAt])};
}

bool WriteSystem(ByteSpan section, const SystemSettings& settings) {
  if (section.size() != kSystemSize) return false;
  WriteI32(section, kBlockTypeAt, settings.blockType);
  section[kSystemIdAt] = std::uint8_t(settings.systemId);
  return true;
}

std::optional<std::string> ReadChannelName(const Layout& layout, ConstByteSpan section, int channel) {
  if (!IsSection(layout, kChannelSection, section.size()) || !IsChannel(layout, channel)) return std::nullopt;
  // Channel names are 36 bytes apart starting at 2, so channel 3's name starts at 2 + 108 = 110.
  return ReadText(section, kChannelNameAt + kChannelNameStride * std::size_t(channel), kChannelNameRoom);
}

bool WriteChannelName(const Layout& layout, ByteSpan section, int channel, std::string_view name) {
  if (!IsSection(layout, kChannelSection, section.size()) || !IsChannel(layout, channel)) return false;
  return WriteText(section, kChannelNameAt + kChannelNameStride * std::size_t(channel), kChannelNameRoom, name);
}

std::optional<ActionWords> ReadActions(const Layout& layout, int sectionCode, ConstByteSpan section, int channel) {
  const auto at = ActionOffset(layout, sectionCode, channel);
  // Sections other than the alarm-in, motion and video-loss codes have no action words and give
  // nothing.
  if (!at || !IsSection(layout, sectionCode, section.size())) return std::nullopt;
  return ReadWords(section, *at);
}

bool WriteActions(const Layout& layout, int sectionCode, ByteSpan section, int channel, const ActionWords& words) {
  const auto at = ActionOffset(layout, sectionCode, channel);
  if (!at || !IsSection(layout, sectionCode, section.size())) return false;
  WriteWords(section, *at, words);
  return true;
}

std::optional<SensorRecord> ReadSensor(const Layout& layout, ConstByteSpan section, int sensor) {
  if (!IsSection(layout, kAlarmInSection, section.size()) || !IsChannel(layout, sensor)) return std::nullopt;
  // Sensor records are back to back from the section's start. Each holds the title at 0, the type
  // byte at 17 and the action words at 28.
  const auto record = section.subspan(std::size_t(sensor) * layout.sensorRecord, layout.sensorRecord);
  return SensorRecord{ReadText(record, 0, kSensorTitleRoom), record[kSensorTypeAt], ReadWords(record, kSensorActionAt)};
}

bool WriteSensor(const Layout& layout, ByteSpan section, int sensor, const SensorRecord& value) {
  if (!IsSection(layout, kAlarmInSection, section.size()) || !IsChannel(layout, sensor)) return false;
  const auto record = section.subspan(std::size_t(sensor) * layout.sensorRecord, layout.sensorRecord);
  // The title is checked and written first. When it does not fit, the type and action words are
  // not written either.
  if (!WriteText(record, 0, kSensorTitleRoom, value.title)) return false;
  record[kSensorTypeAt] = value.type;
  WriteWords(record, kSensorActionAt, value.actions);
  return true;
}

std::optional<std::int32_t> ReadAlarmDwellSeconds(ConstByteSpan section) {
  if (section.size() != kAlarmOutSize) return std::nullopt;
  return ReadI32(section, kAlarmDwellAt);
}

bool WriteAlarmDwellSeconds(ByteSpan section, std::int32_t seconds) {
  if (section.size() != kAlarmOutSize) return false;
  WriteI32(section, kAlarmDwellAt, seconds);
  return true;
}

std::optional<AlarmOutRecord> ReadAlarmOut(ConstByteSpan section, int output) {
  if (section.size() != kAlarmOutSize || output < 0 || output >= kAlarmOutRecords) return std::nullopt;
  // Output records are 20 bytes apart. Output 0 has its title at 4 and its type at 20, and output
  // 1 has its title at 24 and its type at 40.
  const std::size_t j = std::size_t(output) * kAlarmStride;
  return AlarmOutRecord{ReadText(section, kAlarmTitleAt + j, kAlarmOutTitleRoom), ReadI32(section, kAlarmTypeAt + j)};
}

bool WriteAlarmOut(ByteSpan section, int output, const AlarmOutRecord& record) {
  if (section.size() != kAlarmOutSize || output < 0 || output >= kAlarmOutRecords) return false;
  const std::size_t j = std::size_t(output) * kAlarmStride;
  if (!WriteText(section, kAlarmTitleAt + j, kAlarmOutTitleRoom, record.title)) return false;
  WriteI32(section, kAlarmTypeAt + j, record.type);
  return true;
}

std::optional<RecordSettings> ReadRecord(const Layout& layout, ConstByteSpan section) {
  if (!IsSection(layout, kRecordSection, section.size())) return std::nullopt;
  // The schedule and panic fields sit at a layout-dependent base t, while the event fields have
  // fixed offsets. For example, the panic dwell is the 32-bit value at t + 4.
  const std::size_t t = layout.recordModeBase;
  RecordSettings s;
  s.resolution = section[kResolutionAt];
  s.eventDwell = ReadI32(section, kEventDwellAt);
  s.eventRate = section[kEventRateAt];
  s.eventQuality = section[kEventQualityAt];
  s.scheduleRate = section[t + kScheduleRateAt];
  s.scheduleQuality = section[t + kScheduleQualityAt];
  s.panicDwell = ReadI32(section, t + kPanicDwellAt);
  s.panicRate = section[t + kPanicRateAt];
  s.panicQuality = section[t + kPanicQualityAt];
  return s;
}

bool WriteRecord(const Layout& layout, ByteSpan section, const RecordSettings& s) {
  if (!IsSection(layout, kRecordSection, section.size())) return false;
  const std::size_t t = layout.recordModeBase;
  section[kResolutionAt] = s.resolution;
  WriteI32(section, kEventDwellAt, s.eventDwell);
  section[kEventRateAt] = s.eventRate;
  section[kEventQualityAt] = s.eventQuality;
  section[t + kScheduleRateAt] = s.scheduleRate;
  section[t + kScheduleQualityAt] = s.scheduleQuality;
  WriteI32(section, t + kPanicDwellAt, s.panicDwell);
  section[t + kPanicRateAt] = s.panicRate;
  section[t + kPanicQualityAt] = s.panicQuality;
  return true;
}

// Motion records follow a head of kMotionHead bytes. The channel is not checked here, so callers
// check it first.
std::size_t MotionRecordOffset(const Layout& layout, int channel) {
  return kMotionHead + std::size_t(channel) * layout.motionRecord;
}

std::optional<MotionRecord> ReadMotion(const Layout& layout, ConstByteSpan section, int channel) {
  if (!IsSection(layout, kMotionSection, section.size()) || !IsChannel(layout, channel)) return std::nullopt;
  const auto record = section.subspan(MotionRecordOffset(layout, channel), layout.motionRecord);
  MotionRecord m;
  m.enabled = record[kMotionEnabledAt];
  m.daytime = record[kDaytimeAt];
  m.nighttime = record[kNighttimeAt];
  // Grid word w is the little-endian 32-bit value at 8 + 4w within the record.
  for (std::size_t w = 0; w < m.grid.size(); ++w) m.grid[w] = dvrproto::ReadLe32(record, kGridAt + 4 * w);
  m.selectedCells = dvrproto::ReadLe16(record, kSelectedCellsAt);
  m.actions = ReadWords(record, kMotionActionAt);
  return m;
}

bool WriteMotion(const Layout& layout, ByteSpan section, int channel, const MotionRecord& m) {
  if (!IsSection(layout, kMotionSection, section.size()) || !IsChannel(layout, channel)) return false;
  const auto record = section.subspan(MotionRecordOffset(layout, channel), layout.motionRecord);
  record[kMotionEnabledAt] = m.enabled;
  record[kDaytimeAt] = m.daytime;
  record[kNighttimeAt] = m.nighttime;
  for (std::size_t w = 0; w < m.grid.size(); ++w) dvrproto::WriteLe32(record, kGridAt + 4 * w, m.grid[w]);
  dvrproto::WriteLe16(record, kSelectedCellsAt, m.selectedCells);
  WriteWords(record, kMotionActionAt, m.actions);
  return true;
}

// The same codes VideoType returns: 1 is NTSC, 2 is PAL, and anything else means no grid.
int MotionRows(int videoType) {
  if (videoType == 1) return kMotionRowsNtsc;
  if (videoType == 2) return kMotionRowsPal;
  return 0;
}

bool MotionCell(const MotionGrid& grid, int row, int col) {
  // The bound uses the PAL row count for every standard, so rows past an NTSC grid are still
  // addressable here. MotionEdit limits rows to its own count.
  if (row < 0 || row >= kMotionRowsPal || col < 0 || col >= kMotionColumns) return false;
  // Cells are numbered row by row, and bit 31 of each word is the first cell. Row 1, column 0 is n
  // = 45: word 1, mask 0x80000000 >> 13.
  const int n = row * kMotionColumns + col;
  return (grid[std::size_t(n / 32)] & (0x80000000u >> (n % 32))) != 0;
}

void SetMotionCell(MotionGrid& grid, int row, int col, bool set) {
  if (row < 0 || row >= kMotionRowsPal || col < 0 || col >= kMotionColumns) return;
  const int n = row * kMotionColumns + col;
  const std::uint32_t mask = 0x80000000u >> (n % 32);
  auto& word = grid[std::size_t(n / 32)];
  word = set ? word | mask : word & ~mask;
}

std::optional<NetworkSettings> ReadNetwork(ConstByteSpan section) {
  if (section.size() != kNetworkSize) return std::nullopt;
  NetworkSettings n;
  n.mailEnabled = section[kMailEnabledAt];
  n.serverByName = section[kServerByNameAt];
  std::copy_n(section.begin() + kServerAddressAt, 4, n.serverAddress.begin());
  n.serverName = ReadText(section, kServerNameAt, kServerNameRoom);
  n.sender = ReadText(section, kSenderAt, kSenderRoom);
  n.receiver = ReadText(section, kReceiverAt, kReceiverRoom);
  n.streamRate = section[kStreamRateAt];
  n.streamQuality = section[kStreamQualityAt];
  n.streamResolution = ReadI32(section, kStreamResolutionAt);
  return n;
}

bool WriteNetwork(ByteSpan section, const NetworkSettings& n) {
  if (section.size() != kNetworkSize) return false;
  // All three texts are checked before any byte changes, so a failure leaves the section whole.
  // After that, the WriteText calls below cannot fail, and their results are not used.
  const bool textsFit = TextFits(n.serverName, kServerNameRoom, ReadText(section, kServerNameAt, kServerNameRoom)) &&
                        TextFits(n.sender, kSenderRoom, ReadText(section, kSenderAt, kSenderRoom)) &&
                        TextFits(n.receiver, kReceiverRoom, ReadText(section, kReceiverAt, kReceiverRoom));
  if (!textsFit) return false;
  section[kMailEnabledAt] = n.mailEnabled;
  section[kServerByNameAt] = n.serverByName;
  // The address is copied byte for byte, with the first dotted number first.
  std::copy(n.serverAddress.begin(), n.serverAddress.end(), section.begin() + kServerAddressAt);
  WriteText(section, kServerNameAt, kServerNameRoom, n.serverName);
  WriteText(section, kSenderAt, kSenderRoom, n.sender);
  WriteText(section, kReceiverAt, kReceiverRoom, n.receiver);
  section[kStreamRateAt] = n.streamRate;
  section[kStreamQualityAt] = n.streamQuality;
  WriteI32(section, kStreamResolutionAt, n.streamResolution);
  return true;
}

std::optional<DisplaySettings> ReadDisplay(const Layout& layout, ConstByteSpan section) {
  if (!IsSection(layout, kDisplaySection, section.size())) return std::nullopt;
  // The video line count is the 16-bit value at 2, read as signed, and the VOP mode is the byte at
  // 5.
  return DisplaySettings{std::int16_t(dvrproto::ReadLe16(section, kVideoLinesAt)), std::int8_t(section[kVopModeAt])};
}

bool WriteDisplay(const Layout& layout, ByteSpan section, const DisplaySettings& settings) {
  if (!IsSection(layout, kDisplaySection, section.size())) return false;
  dvrproto::WriteLe16(section, kVideoLinesAt, std::uint16_t(settings.videoLines));
  section[kVopModeAt] = std::uint8_t(settings.vopMode);
  return true;
}

// Gives the video type codes that MotionRows takes: 1 for the NTSC line count, 2 for PAL, and 0
// for anything else.
int VideoType(std::int16_t videoLines) {
  if (videoLines == kNtscVideoLines) return 1;
  if (videoLines == kPalVideoLines) return 2;
  return 0;
}

}  // namespace dvrsetting
