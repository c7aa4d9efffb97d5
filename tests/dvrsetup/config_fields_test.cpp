// The section codecs the setting pages build their uploads with: a value
// read and written back leaves the section byte for byte as the DVR sent it,
// an edit touches only its own bytes, and texts keep to their rooms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "config_fields.h"
#include "setting_block.h"

using namespace dvrsetting;

namespace {

// A layout plus a simulator-built block; Section hands out a fresh view of one section on each
// call, pointing into block, so writes through it change block itself.
struct Fixture {
  const Layout& layout;
  std::vector<std::uint8_t> block;
  ByteSpan Section(int code) { return SectionBytes(layout, std::span(block), code); }
};

// Any channel count above 4 picks the 16-channel layout; the tests use 4 and 16.
Fixture SimulatorBlock(int channels, bool pal = false) {
  return {channels > 4 ? Layout16Channels() : Layout4Channels(), dvrsim::BuildConfigBlock(channels, pal)};
}

// Offsets (within the section) where `after` differs from `before`.
std::vector<std::size_t> Changed(std::span<const std::uint8_t> before, std::span<const std::uint8_t> after) {
  // Compares position by position over before's length; after must be at least that long, which
  // holds here since both views cover the same section.
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < before.size(); ++i)
    if (before[i] != after[i]) at.push_back(i);
  return at;
}

// Every codec is read and written straight back for both layouts, over each channel and alarm-out
// record; the dereferences expect every read to succeed on the simulator's block, and the whole
// block must come back equal, not just the touched sections.
TEST(ConfigFields, ReadingAndWritingBackLeavesEverySectionAsTheDvrSentIt) {
  for (const int channels : {4, 16}) {
    Fixture f = SimulatorBlock(channels);
    const std::vector<std::uint8_t> original = f.block;
    const Layout& l = f.layout;
    ASSERT_TRUE(WriteSystem(f.Section(100), *ReadSystem(f.Section(100))));
    ASSERT_TRUE(WriteRecord(l, f.Section(109), *ReadRecord(l, f.Section(109))));
    ASSERT_TRUE(WriteNetwork(f.Section(114), *ReadNetwork(f.Section(114))));
    ASSERT_TRUE(WriteDisplay(l, f.Section(115), *ReadDisplay(l, f.Section(115))));
    ASSERT_TRUE(WriteAlarmDwellSeconds(f.Section(105), *ReadAlarmDwellSeconds(f.Section(105))));
    for (int j = 0; j < kAlarmOutRecords; ++j) ASSERT_TRUE(WriteAlarmOut(f.Section(105), j, *ReadAlarmOut(f.Section(105), j)));
    for (int i = 0; i < l.channels; ++i) {
      ASSERT_TRUE(WriteChannelName(l, f.Section(101), i, *ReadChannelName(l, f.Section(101), i)));
      ASSERT_TRUE(WriteSensor(l, f.Section(104), i, *ReadSensor(l, f.Section(104), i)));
      ASSERT_TRUE(WriteMotion(l, f.Section(111), i, *ReadMotion(l, f.Section(111), i)));
      for (const int code : {104, 111, 112})
        ASSERT_TRUE(WriteActions(l, code, f.Section(code), i, *ReadActions(l, code, f.Section(code), i)));
    }
    EXPECT_EQ(f.block, original) << channels << " channels";
  }
}

TEST(ConfigFields, AnEditChangesOnlyItsOwnBytes) {
  struct Case {
    const char* what;
    int channels;
    int code;
    std::function<void(Fixture&)> edit;
    std::vector<std::size_t> changed;  // offsets within the section
  };
  // Offsets are section-relative; per-channel ones take the form base + index * stride, e.g.
  // motion word A of channel 2 is 288 + 2 * 304 = 896 and video-loss word B of channel 3 is 16 + 3
  // * 20 = 76.
  const Case cases[] = {
      {"schedule rate, 16 channels", 16, 109,
       [](Fixture& f) {
         auto r = *ReadRecord(f.layout, f.Section(109));
         r.scheduleRate = 4;
         WriteRecord(f.layout, f.Section(109), r);
       },
       {145}},
      {"panic dwell, 16 channels", 16, 109,
       [](Fixture& f) {
         auto r = *ReadRecord(f.layout, f.Section(109));
         // All four bytes of 0x01020304 differ from the fixture's value, hence offsets 148 to 151.
         r.panicDwell = 0x01020304;
         WriteRecord(f.layout, f.Section(109), r);
       },
       {148, 149, 150, 151}},
      {"sensor 1 type, 4 channels", 4, 104,
       [](Fixture& f) {
         auto s = *ReadSensor(f.layout, f.Section(104), 1);
         s.type = 0;
         WriteSensor(f.layout, f.Section(104), 1, s);
       },
       {40 + 17}},
      {"motion words A of channel 2", 16, 111,
       [](Fixture& f) { WriteActions(f.layout, 111, f.Section(111), 2, {0x7F, ReadActions(f.layout, 111, f.Section(111), 2)->b}); },
       {288 + 2 * 304}},
      {"video-loss word B of channel 3", 4, 112,
       [](Fixture& f) { WriteActions(f.layout, 112, f.Section(112), 3, {ReadActions(f.layout, 112, f.Section(112), 3)->a, 0x41}); },
       {16 + 3 * 20}},
      {"SMTP address", 4, 114,
       [](Fixture& f) {
         auto n = *ReadNetwork(f.Section(114));
         n.serverAddress = {10, 1, 0, 10};
         WriteNetwork(f.Section(114), n);
       },
       {40, 41}},
      {"motion cell (1, 0) of channel 0", 4, 111,
       [](Fixture& f) {
         auto m = *ReadMotion(f.layout, f.Section(111), 0);
         // Cell (1, 0) is bit 18 of grid word 1 (worked in MotionCellsAndDwellCodes), so a single
         // byte of the record changes.
         SetMotionCell(m.grid, 1, 0, true);
         WriteMotion(f.layout, f.Section(111), 0, m);
       },
       {12 + 8 + 4 + 2}},
  };
  for (const Case& c : cases) {
    Fixture f = SimulatorBlock(c.channels);
    // Copied before the edit, because the section view would otherwise show the edited bytes.
    const std::vector<std::uint8_t> before(f.Section(c.code).begin(), f.Section(c.code).end());
    c.edit(f);
    const auto changed = Changed(before, f.Section(c.code));
    // The fixture's values all differ from the edits', so exactly the field's bytes change.
    EXPECT_EQ(changed, c.changed) << c.what;
  }
}

TEST(ConfigFields, TextsKeepToTheirRoomsInBytes) {
  std::vector<std::uint8_t> bytes(20, 0xAA);
  // A room of 8 bytes from offset 2; byte 10 is the first past it and must keep its 0xAA.
  EXPECT_TRUE(WriteText(bytes, 2, 8, "1234567"));  // 7 bytes and the zero
  EXPECT_EQ(ReadText(bytes, 2, 8), "1234567");
  EXPECT_EQ(bytes[10], 0xAA);
  const auto before = bytes;
  // Each refused write leaves every byte as it was: no room for the zero, an embedded zero, and a
  // length counted in bytes rather than characters.
  EXPECT_FALSE(WriteText(bytes, 2, 8, "12345678"));  // no room for the zero
  EXPECT_FALSE(WriteText(bytes, 2, 8, std::string("ab\0c", 4)));
  EXPECT_FALSE(WriteText(bytes, 2, 8, "\xc3\xa4\xc3\xa4\xc3\xa4\xc3\xa4"));  // 4 characters, 8 bytes
  EXPECT_EQ(bytes, before);

  // A stored text that fills its room without a zero goes back unchanged...
  std::vector<std::uint8_t> full(8, 'x');
  // With no zero inside the room, reading stops at the room's end.
  EXPECT_EQ(ReadText(full, 0, 8), "xxxxxxxx");
  EXPECT_TRUE(WriteText(full, 0, 8, "xxxxxxxx"));
  EXPECT_EQ(full, std::vector<std::uint8_t>(8, 'x'));
  // ...but may not be typed anew.
  EXPECT_FALSE(TextFits("yyyyyyyy", 8, "xxxxxxxx"));

  // The network section refuses the whole write when one text overflows.
  Fixture f = SimulatorBlock(4);
  const std::vector<std::uint8_t> section(f.Section(114).begin(), f.Section(114).end());
  auto n = *ReadNetwork(f.Section(114));
  n.sender = "new@example.com";
  // Exactly kReceiverRoom characters leaves no byte for the zero, so the receiver alone sinks the
  // write and the sender change is not stored either; one character less fits.
  n.receiver = std::string(kReceiverRoom, 'r');
  EXPECT_FALSE(WriteNetwork(f.Section(114), n));
  EXPECT_TRUE(std::equal(section.begin(), section.end(), f.Section(114).begin()));
  n.receiver.pop_back();
  EXPECT_TRUE(WriteNetwork(f.Section(114), n));
  EXPECT_EQ(ReadNetwork(f.Section(114))->receiver, std::string(kReceiverRoom - 1, 'r'));
}

TEST(ConfigFields, CodecsRefuseASectionOfTheWrongSizeAndIndexesOutsideTheLayout) {
  Fixture f = SimulatorBlock(4);
  const Layout& l = f.layout;
  // Section 104 does not have the record section's size, and a 4-channel section does not fit the
  // 16-channel layout.
  EXPECT_FALSE(ReadRecord(l, f.Section(104)));  // another section's bytes
  EXPECT_FALSE(ReadRecord(Layout16Channels(), f.Section(109)));
  // Sensor indexes run from 0 to channels - 1, so 4 and -1 are refused on 4 channels.
  EXPECT_FALSE(ReadSensor(l, f.Section(104), 4));
  EXPECT_FALSE(ReadSensor(l, f.Section(104), -1));
  EXPECT_FALSE(ReadActions(l, 105, f.Section(105), 0));
  EXPECT_FALSE(ReadAlarmOut(f.Section(105), 5));
  EXPECT_FALSE(WriteMotion(l, f.Section(111), 4, {}));
  EXPECT_FALSE(ReadNetwork(f.Section(115)));
  // A block cut to 100 bytes cannot hold section 104, so its view is empty.
  EXPECT_TRUE(SectionBytes(l, std::span(f.block).first(100), 104).empty());
}

TEST(ConfigFields, MotionCellsAndDwellCodes) {
  MotionGrid grid{};
  // Cells are row-major, 45 to a row, most significant bit first: (1, 0) is cell 45, word 1, bit
  // 31 - 13 = 18; (17, 44) is cell 809 = 25 * 32 + 9, word 25, bit 31 - 9 = 22.
  SetMotionCell(grid, 0, 0, true);
  SetMotionCell(grid, 1, 0, true);
  SetMotionCell(grid, 17, 44, true);
  SetMotionCell(grid, 18, 0, true);  // outside every grid: ignored
  EXPECT_EQ(grid[0], 0x80000000u);
  EXPECT_EQ(grid[1], 0x00040000u);
  EXPECT_EQ(grid[25], 0x00400000u);
  EXPECT_TRUE(MotionCell(grid, 1, 0));
  SetMotionCell(grid, 1, 0, false);
  EXPECT_FALSE(MotionCell(grid, 1, 0));
  EXPECT_EQ(MotionRows(1), 15);
  EXPECT_EQ(MotionRows(2), 18);
  EXPECT_EQ(MotionRows(0), 0);

  const int seconds[] = {1, 3, 10, 30, 60, 180, 600, 1800};
  // DwellCode inverts DwellSeconds over the table; a count of seconds not in it, such as 45, gives
  // -1.
  for (int code = 0; code < kDwellCount; ++code) {
    EXPECT_EQ(DwellSeconds(code), seconds[code]);
    EXPECT_EQ(DwellCode(seconds[code]), code);
  }
  EXPECT_EQ(DwellCode(45), -1);
}

}  // namespace
