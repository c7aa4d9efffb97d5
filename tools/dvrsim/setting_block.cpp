/*
 * Builds the configuration block a simulated DVR answers with. It picks the 4- or 16-channel
 * layout from the channel count, fills the whole block with a position pattern, then writes each
 * section through the shared field writers, so only bytes some writer touches differ from the
 * pattern. Per-channel names, door sensors, motion and video-loss actions vary with the channel
 * index. The alarm outputs, record settings and network settings take fixed values.
 */
#include "setting_block.h"

#include <span>
#include <string>

#include "config_fields.h"

namespace dvrsim {
namespace {

using namespace dvrsetting;

// Noise in every byte no field claims: byte i holds i * 7 + 3.
void FillPattern(std::span<std::uint8_t> block) {
  // The cast keeps the low byte of i * 7 + 3, so the pattern wraps: byte 40 holds 283 mod 256,
  // which is 27.
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = std::uint8_t(i * 7 + 3);
}

std::string Numbered(const std::string& word, int i) { return word + " " + std::to_string(i + 1); }

// A rectangle of cells per channel, moved by the channel number.
MotionGrid GridFor(int channel, int rows) {
  MotionGrid grid{};
  // Rows start at 1 + channel % 4 and stop before 5 rows more or at `rows`; columns run over 15
  // cells starting at 5 + 2 * channel. For channel 2 that is rows 3 to 7 and columns 9 to 23.
  for (int row = 1 + channel % 4; row < rows && row < 6 + channel % 4; ++row)
    for (int col = 5 + 2 * channel; col < 20 + 2 * channel; ++col) SetMotionCell(grid, row, col, true);
  return grid;
}

// Counts set cells in the first `rows` rows only, so selectedCells agrees with the grid GridFor
// built for the same row count. Channel 0 with at least 6 rows gives 5 * 15 = 75.
std::uint16_t CountCells(const MotionGrid& grid, int rows) {
  std::uint16_t count = 0;
  for (int row = 0; row < rows; ++row)
    for (int col = 0; col < kMotionColumns; ++col) count += MotionCell(grid, row, col) ? 1 : 0;
  return count;
}

}  // namespace

std::vector<std::uint8_t> BuildConfigBlock(int channels, bool pal) {
  const Layout& layout = channels > 4 ? Layout16Channels() : Layout4Channels();
  std::vector<std::uint8_t> block(layout.blockSize);
  FillPattern(block);
  // Each call gives the bytes of one section inside this block, placed by the chosen layout.
  auto section = [&](int code) { return SectionBytes(layout, std::span(block), code); };
  const int rows = pal ? kMotionRowsPal : kMotionRowsNtsc;

  WriteSystem(section(kSystemSection), {layout.type, 12});
  WriteDisplay(layout, section(kDisplaySection), {pal ? kPalVideoLines : kNtscVideoLines, std::int8_t(pal ? 1 : 0)});
  for (int i = 0; i < layout.channels; ++i) {
    WriteChannelName(layout, section(kChannelSection), i, Numbered("Camera", i));
    // The first word holds the bit for output i % 4, plus beep on odd channels. Channel 3 gets bit
    // 3 with beep and 3 in the second word.
    const ActionWords sensorActions{std::int32_t(1 << (i % 4)) | (i % 2 ? kActionBeep : 0), i % 4};
    WriteSensor(layout, section(kAlarmInSection), i, {Numbered("Door", i), std::uint8_t(i % 2), sensorActions});
    MotionRecord motion;
    motion.enabled = std::uint8_t(i % 2 == 0);
    // The daytime value steps down by 5 per channel and repeats every 10 channels: channel 0 gets
    // 50, channel 9 gets 5, channel 10 gets 50 again.
    motion.daytime = std::uint8_t(50 - 5 * (i % 10));
    motion.nighttime = 25;
    motion.grid = GridFor(i, rows);
    motion.selectedCells = CountCells(motion.grid, rows);
    motion.actions = {std::int32_t(1 << ((i + 1) % 4)), kActionPopup};
    WriteMotion(layout, section(kMotionSection), i, motion);
    WriteActions(layout, kVideoLossSection, section(kVideoLossSection), i,
                 {kActionBeep | std::int32_t(1 << ((i + 2) % 4)), kActionMail});
  }
  WriteAlarmDwellSeconds(section(kAlarmOutSection), 10);
  // Records at or past kAlarmOutputs are named "Beep"; the others are numbered sirens from 1.
  for (int j = 0; j < kAlarmOutRecords; ++j)
    WriteAlarmOut(section(kAlarmOutSection), j, {j < kAlarmOutputs ? Numbered("Siren", j) : "Beep", j % 2});

  RecordSettings record;
  record.resolution = 1;
  record.eventDwell = 30;
  record.eventRate = 1;
  record.eventQuality = 2;
  record.scheduleRate = 3;
  record.scheduleQuality = 4;
  record.panicDwell = 600;
  record.panicRate = 0;
  record.panicQuality = 5;
  WriteRecord(layout, section(kRecordSection), record);

  NetworkSettings network;
  network.mailEnabled = 1;
  network.serverByName = 0;
  network.serverAddress = {192, 168, 0, 10};
  network.serverName = "smtp.example.com";
  network.sender = "dvr@example.com";
  network.receiver = "operator@example.com";
  network.streamRate = 1;
  network.streamQuality = 2;
  network.streamResolution = 2;
  WriteNetwork(section(kNetworkSection), network);
  return block;
}

}  // namespace dvrsim
