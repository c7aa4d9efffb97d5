#pragma once
// Where things are in a DVR's configuration block. A block has one of two
// layouts, named by its first int32: type 10 (4 channels, 6908 bytes) and
// type 20 (16 channels, 12748 bytes). Each is 26 sections back to back;
// section k has the code 100 + k, which is also the opcode that uploads it.
// This table is the one place that knows the offsets; the field codecs
// (config_fields.h), the client's QV_cDvrInfo and the DVR simulator read it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace dvrsetting {

inline constexpr int kFirstSection = 100;
inline constexpr int kSectionCount = 26;
inline constexpr int kLastSection = kFirstSection + kSectionCount - 1;

// The sections the client reads or edits; the others travel untouched.
enum Section : int {
  kSystemSection = 100,     // block type, system ID
  kChannelSection = 101,    // channel names
  kAlarmInSection = 104,    // sensors: titles, types, action words
  kAlarmOutSection = 105,   // alarm outputs: dwell, titles, types
  kRecordSection = 109,     // recording resolution, rates, qualities, dwell times
  kMotionSection = 111,     // motion areas, sensitivities, action words
  kVideoLossSection = 112,  // video-loss action words
  kNetworkSection = 114,    // e-mail notification, hidden streaming settings
  kDisplaySection = 115,    // video lines (NTSC/PAL), VOP mode
};

struct SectionPlace {
  std::size_t offset = 0;
  std::size_t size = 0;
};

struct Layout {
  int type;               // the block's first int32
  int channels;           // N: records per channel-indexed section
  std::size_t blockSize;
  std::array<SectionPlace, kSectionCount> sections;
  std::size_t sensorRecord;     // section 104: bytes per sensor
  std::size_t motionRecord;     // section 111: bytes per channel after the 12-byte head
  std::size_t videoLossStride;  // section 112: bytes between channels' action words
  std::size_t recordModeBase;   // section 109: t, where the schedule and panic fields start
};

inline constexpr int kType4Channels = 10;
inline constexpr int kType16Channels = 20;

const Layout& Layout4Channels();
const Layout& Layout16Channels();
// The layout of a block type; null unless 10 or 20.
const Layout* LayoutOfType(int type);
// The layout of a whole received block: its first int32 names the type and
// its size must be exactly that layout's. Null for anything else.
const Layout* LayoutOfBlock(std::span<const std::uint8_t> block);

// Section `code` (100-125) of a layout; nothing for another code.
std::optional<SectionPlace> PlaceOf(const Layout& layout, int code);

// The bytes of one section inside a whole block of that layout; empty when
// the code is unknown or the block is not the layout's size.
std::span<std::uint8_t> SectionBytes(const Layout& layout, std::span<std::uint8_t> block, int code);
std::span<const std::uint8_t> SectionBytes(const Layout& layout, std::span<const std::uint8_t> block, int code);

}  // namespace dvrsetting
