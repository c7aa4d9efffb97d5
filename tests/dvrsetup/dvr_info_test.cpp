// The configuration block as the setting pages see it: which replies are
// kept, where each decoded field sits in the two layouts (byte fixtures at the
// block's absolute offsets), texts bounded by their rooms, stored values that
// match no list entry, and the sections an acknowledged upload commits.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "QV_cDvrInfo.h"
#include "setting_block.h"

namespace {

// Builds a zeroed reply of the given size with the layout type in its first four bytes, so every
// other field decodes from zero unless a test puts bytes over it.
QByteArray Block(int type, int size) {
  QByteArray block(size, '\0');
  std::memcpy(block.data(), &type, 4);  // little-endian machine, as the DVR
  return block;
}

// Copies raw bytes at an absolute block offset; nothing checks that offset plus size stays inside
// the block, so the caller must keep it there.
void Put(QByteArray& block, int offset, std::vector<std::uint8_t> bytes) {
  std::memcpy(block.data() + offset, bytes.data(), bytes.size());
}

// Copies size()+1 bytes, so the text lands in its room together with its terminating zero.
void PutText(QByteArray& block, int offset, const std::string& text) {
  std::memcpy(block.data() + offset, text.data(), text.size() + 1);
}

// Wraps the simulator's block for a channel count and video system in a QByteArray for SetDvr.
QByteArray SimulatorBlock(int channels, bool pal) {
  const auto bytes = dvrsim::BuildConfigBlock(channels, pal);
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// Only the two exact pairs are kept (result 0): type 10 with 6908 bytes and type 20 with 12748.
// Any other pair returns 1 and leaves type 0 and no sections.
TEST(DvrInfo, KeepsOnlyABlockOfExactlyItsLayoutsSize) {
  struct Case {
    int type, size, result;
  };
  const Case cases[] = {
      {10, 6908, 0},  {20, 12748, 0},  // the two layouts
      {10, 6907, 1},  {10, 6909, 1},   // a byte short or long
      {20, 6908, 1},  {10, 12748, 1},  // size of the other layout
      {30, 6908, 1},  {0, 12748, 1},   {-1, 6908, 1},
  };
  for (const Case& c : cases) {
    QV_cDvrInfo info;
    EXPECT_EQ(info.SetDvr(Block(c.type, c.size)), c.result) << c.type << "/" << c.size;
    EXPECT_EQ(info.GetType(), c.result == 0 ? c.type : 0);
    // GetBuff(104) stands for any section here: it is non-null only while an accepted block is
    // held.
    EXPECT_EQ(info.GetBuff(104) != nullptr, c.result == 0);
  }
  QV_cDvrInfo info;
  // Two bytes cannot hold the four-byte type, so this reply is refused as well.
  EXPECT_EQ(info.SetDvr(QByteArray("\x0a\0", 2)), 1);  // too short to hold a type
}

TEST(DvrInfo, ARejectedReplyReleasesTheBlockHeldBefore) {
  QV_cDvrInfo info;
  // Loads a good 4-channel block first, so the rejection below has a block to release.
  ASSERT_EQ(info.SetDvr(SimulatorBlock(4, false)), 0);
  ASSERT_EQ(info.GetSystemConf_SystemID(), 12);
  // 6000 bytes fits neither layout. After the refusal, every getter falls back to its empty value
  // instead of reading the block loaded before.
  EXPECT_EQ(info.SetDvr(Block(10, 6000)), 1);
  EXPECT_EQ(info.GetType(), 0);
  EXPECT_EQ(info.GetBuff(114), nullptr);
  EXPECT_EQ(info.GetSystemConf_SystemID(), 0);
  EXPECT_EQ(info.GetChConf_ChannelName(0), QString());
  EXPECT_EQ(info.GetDisplayConf_VideoType(), 0);
}

// Each decoder against bytes placed at the block's absolute offsets.
TEST(DvrInfo, DecodersReadTheirFieldsAtEachLayoutsOffsets) {
  using Getter = std::function<int(const QV_cDvrInfo&)>;
  // Each case writes bytes at an absolute offset in an otherwise zero block of its type and checks
  // the value that one getter decodes from them.
  struct Case {
    const char* what;
    int type;
    int offset;
    std::vector<std::uint8_t> bytes;
    Getter get;
    int expected;
  };
  // Worked values: {0xFE} read as a signed byte gives -2. {0x58,0x02,0,0} is 600 little-endian,
  // which the dwell getter reports as code 6. {0xE0,0x01} is 480 and gives NTSC 1; {0x40,0x02} is
  // 576 and gives PAL 2; 577 gives 0. The alarm 3 type word is 0x101, but only its low byte 1 is
  // read.
  const Case cases[] = {
      {"system ID, signed", 10, 16, {0xFE}, [](auto& i) { return i.GetSystemConf_SystemID(); }, -2},
      {"sensor 3 type", 10, 212 + 3 * 40 + 17, {1}, [](auto& i) { return i.GetAlarmInConf_Type(3); }, 1},
      {"sensor 15 type", 20, 740 + 15 * 56 + 17, {1}, [](auto& i) { return i.GetAlarmInConf_Type(15); }, 1},
      {"alarm 3 type, low byte", 20, 1636 + 20 + 60, {0x01, 0x01, 0, 0}, [](auto& i) { return i.GetAlarmOutConf_Type(3); }, 1},
      {"alarm dwell 600 s", 10, 372, {0x58, 0x02, 0, 0}, [](auto& i) { return i.GetAlarmOutConf_DWell(); }, 6},
      {"resolution", 10, 892 + 2, {2}, [](auto& i) { return i.GetRecord_Resolution(); }, 2},
      {"resolution 0xFF", 20, 2188 + 2, {0xFF}, [](auto& i) { return i.GetRecord_Resolution(); }, -1},
      {"event rate", 20, 2188 + 12, {4}, [](auto& i) { return i.GetRecord_Event(0); }, 4},
      {"event quality", 10, 892 + 13, {5}, [](auto& i) { return i.GetRecord_Event(1); }, 5},
      {"event dwell 1800 s", 10, 892 + 8, {0x08, 0x07, 0, 0}, [](auto& i) { return i.GetRecord_Event(2); }, 7},
      {"event, other which", 10, 892 + 12, {3}, [](auto& i) { return i.GetRecord_Event(3); }, 0},
      {"schedule rate, t = 48", 10, 892 + 49, {3}, [](auto& i) { return i.GetRecord_Schedule(0); }, 3},
      {"schedule rate, t = 144", 20, 2188 + 145, {2}, [](auto& i) { return i.GetRecord_Schedule(0); }, 2},
      {"schedule quality", 20, 2188 + 146, {4}, [](auto& i) { return i.GetRecord_Schedule(1); }, 4},
      {"panic dwell 180 s", 20, 2188 + 148, {0xB4, 0, 0, 0}, [](auto& i) { return i.GetRecord_Panic(2); }, 5},
      {"panic rate", 10, 892 + 56, {1}, [](auto& i) { return i.GetRecord_Panic(0); }, 1},
      {"panic quality", 20, 2188 + 153, {3}, [](auto& i) { return i.GetRecord_Panic(1); }, 3},
      {"NTSC", 10, 3300 + 2, {0xE0, 0x01}, [](auto& i) { return i.GetDisplayConf_VideoType(); }, 1},
      {"PAL", 20, 8900 + 2, {0x40, 0x02}, [](auto& i) { return i.GetDisplayConf_VideoType(); }, 2},
      {"other lines", 20, 8900 + 2, {0x41, 0x02}, [](auto& i) { return i.GetDisplayConf_VideoType(); }, 0},
      {"VOP mode", 20, 8900 + 5, {0xFF}, [](auto& i) { return i.GetVopMode(); }, -1},
  };
  for (const Case& c : cases) {
    // The block size follows the type: 10 takes the 6908-byte layout and 20 the 12748-byte one.
    QByteArray block = Block(c.type, c.type == 10 ? 6908 : 12748);
    Put(block, c.offset, c.bytes);
    QV_cDvrInfo info;
    ASSERT_EQ(info.SetDvr(block), 0);
    EXPECT_EQ(c.get(info), c.expected) << c.what;
  }
}

TEST(DvrInfo, TextsEndAtTheirZeroOrTheirRoom) {
  QByteArray block = Block(20, 12748);
  // Channel names start at 22 in 36-byte rooms, so 22+36*15 is the sixteenth name, the last one in
  // this layout.
  PutText(block, 22 + 36 * 15, "Gate");                          // last channel name
  // Fills all 36 bytes with no zero, so the read must stop at the room's end rather than run on
  // into channel 1's "Next".
  Put(block, 22, std::vector<std::uint8_t>(36, 'N'));            // channel 0 fills its room, no zero
  PutText(block, 22 + 36, "Next");                               // ... and is followed by channel 1
  PutText(block, 740 + 2 * 56, "Door");                          // sensor 2 title
  // Sensor records are 56 bytes from 740 with a 17-byte title room. The 20 bytes also spill over
  // the type at byte 17, but only the title is checked, and it must stop at 17 characters.
  Put(block, 740 + 3 * 56, std::vector<std::uint8_t>(20, 'S'));  // sensor 3: 17 bytes of room
  // Alarm outputs start at 1636 with a four-byte value ahead of 20-byte records, so this is the
  // title of index 4.
  PutText(block, 1636 + 4 + 20 * 4, "Beep");                     // the fifth alarm-out record
  QV_cDvrInfo info;
  ASSERT_EQ(info.SetDvr(block), 0);
  EXPECT_EQ(info.GetChConf_ChannelName(15), "Gate");
  EXPECT_EQ(info.GetChConf_ChannelName(0), QString(36, 'N'));
  EXPECT_EQ(info.GetChConf_ChannelName(1), "Next");
  EXPECT_EQ(info.GetAlarmInConf_Title(2), "Door");
  EXPECT_EQ(info.GetAlarmInConf_Title(3), QString(17, 'S'));
  EXPECT_EQ(info.GetAlarmOutConf_Title(4), "Beep");
  // Indexes outside the layout read as nothing.
  EXPECT_EQ(info.GetChConf_ChannelName(16), QString());
  EXPECT_EQ(info.GetChConf_ChannelName(-1), QString());
  EXPECT_EQ(info.GetAlarmInConf_Type(16), 0);
  EXPECT_EQ(info.GetAlarmOutConf_Title(5), QString());
}

TEST(DvrInfo, DwellTimesWithoutACodeReadAsMinusOne) {
  // Codes 0 to 7 map to seconds, for example 1 gives 3 and 7 gives 1800. The out-of-range codes 8
  // and -1 give 1, the same as code 0.
  EXPECT_EQ(QV_cDvrInfo::SetDwellTime(0), 1);
  EXPECT_EQ(QV_cDvrInfo::SetDwellTime(1), 3);
  EXPECT_EQ(QV_cDvrInfo::SetDwellTime(7), 1800);
  EXPECT_EQ(QV_cDvrInfo::SetDwellTime(8), 1);
  EXPECT_EQ(QV_cDvrInfo::SetDwellTime(-1), 1);
  // The reverse direction: 1 second stored as the event dwell matches code 0, while 45, 0 and 5
  // match no code and read as -1.
  const std::pair<int, int> storedToCode[] = {{1, 0}, {45, -1}, {0, -1}, {5, -1}};
  for (const auto& [seconds, code] : storedToCode) {
    QByteArray block = Block(10, 6908);
    // Each stored value fits in one byte, so the upper three bytes of the int32 stay zero.
    Put(block, 892 + 8, {std::uint8_t(seconds), 0, 0, 0});
    QV_cDvrInfo info;
    ASSERT_EQ(info.SetDvr(block), 0);
    EXPECT_EQ(info.GetRecord_Event(2), code) << seconds;
  }
}

// Cell (row, col) is bit row*45+col, counted from the top bit of consecutive 32-bit words. These
// words start 8 bytes into each channel's 288-byte record, which follow the section's 12-byte
// header at 1420.
TEST(DvrInfo, MotionCellsCountFromEachWordsTopBitWithinTheVideoTypesRows) {
  QByteArray ntsc = Block(10, 6908);
  Put(ntsc, 3300 + 2, {0xE0, 0x01});
  const int record1 = 1420 + 12 + 288;     // channel 1
  // Words are little-endian, so 0x80 in the fourth byte is the word's top bit.
  Put(ntsc, 1420 + 12 + 8, {0, 0, 0, 0x80});  // channel 0, word 0: its top bit is cell (0, 0)
  // Bit 45 is in word 1, at position 13 from the top (counting from 0), giving mask 0x00040000,
  // stored as {0,0,0x04,0}.
  Put(ntsc, record1 + 8 + 4, {0, 0, 0x04, 0});  // word 1, bit 45 from the top: cell (1, 0)
  // Word 21 covers bits 672 to 703. Bits 672 to 674 are row 14, columns 42 to 44; the rest lie
  // past NTSC's 675 cells and must not appear as a row 15.
  Put(ntsc, record1 + 8 + 84, {0xFF, 0xFF, 0xFF, 0xFF});  // word 21: row 14 and bits past the grid
  QV_cDvrInfo info;
  ASSERT_EQ(info.SetDvr(ntsc), 0);
  EXPECT_EQ(info.GetMotionArea(0, 0, 0), 1);
  EXPECT_EQ(info.GetMotionArea(0, 0, 1), 0);
  EXPECT_EQ(info.GetMotionArea(1, 1, 0), 1);
  // Bit 44 lies in word 1 but is clear, so only cell (1,0) and row 14 are set for channel 1.
  EXPECT_EQ(info.GetMotionArea(1, 0, 44), 0);
  EXPECT_EQ(info.GetMotionArea(1, 14, 44), 1);
  EXPECT_EQ(info.GetMotionArea(1, 15, 0), 0);  // NTSC has 15 rows
  EXPECT_EQ(info.GetMotionArea(4, 0, 0), 0);   // no fifth channel
  EXPECT_EQ(info.GetMotionArea(0, 0, 45), 0);

  QByteArray pal = Block(20, 12748);
  Put(pal, 8900 + 2, {0x40, 0x02});
  // PAL has 18 rows. 809 = 25*32 + 9, which is word 25 with mask 0x80000000>>9 = 0x00400000.
  const int lastCell = 17 * 45 + 44;  // bit 809: word 25, 10th bit from the top
  // In the 16-channel layout the motion section sits at 2812 and its records are 304 bytes long.
  Put(pal, 2812 + 12 + 15 * 304 + 8 + 4 * (lastCell / 32), {0, 0, 0x40, 0});
  // The same info object takes a new block, and the accepted block replaces the old one.
  ASSERT_EQ(info.SetDvr(pal), 0);
  EXPECT_EQ(info.GetMotionArea(15, 17, 44), 1);

  // This changes only the local copy. The next SetDvr reloads it, so the held block then has video
  // type 0 and no grid.
  Put(pal, 8900 + 2, {0, 0});  // neither NTSC nor PAL: no grid
  ASSERT_EQ(info.SetDvr(pal), 0);
  EXPECT_EQ(info.GetMotionArea(15, 17, 44), 0);
}

TEST(DvrInfo, GetBuffGivesTheEditableSectionsAndSetBuffCommitsOnlyAWholeOne) {
  struct Case {
    int code, offset10, size10, offset20, size20;
  };
  const Case editable[] = {{104, 212, 160, 740, 896},    {105, 372, 104, 1636, 104}, {109, 892, 128, 2188, 224},
                           {111, 1420, 1164, 2812, 4876}, {112, 2584, 84, 7688, 580},  {114, 2744, 556, 8344, 556}};
  for (const int type : {10, 20}) {
    QV_cDvrInfo info;
    ASSERT_EQ(info.SetDvr(SimulatorBlock(type == 10 ? 4 : 16, false)), 0);
    // Recovers the held block's start from section 104's pointer, so every section pointer can be
    // checked against its absolute offset.
    char* const start = info.GetBuff(104) - (type == 10 ? 212 : 740);
    for (const Case& c : editable) {
      const int offset = type == 10 ? c.offset10 : c.offset20;
      const int size = type == 10 ? c.size10 : c.size20;
      EXPECT_EQ(info.GetBuff(c.code), start + offset) << c.code;
      EXPECT_EQ(info.GetBuffSize(c.code), size) << c.code;

      // The snapshot is taken anew for each section, after the earlier sections' commits, so each
      // comparison covers only this section's write.
      const QByteArray before(start, type == 10 ? 6908 : 12748);
      const QByteArray section(size, char(0x5A));
      // One byte short of the section's size: refused, with the block left as it was.
      EXPECT_FALSE(info.SetBuff(c.code, section.constData(), size - 1));
      EXPECT_EQ(QByteArray(start, before.size()), before) << "a short copy changes nothing";
      ASSERT_TRUE(info.SetBuff(c.code, section.constData(), size)) << c.code;
      QByteArray expected = before;
      // The whole block is expected with only this section's bytes replaced.
      expected.replace(offset, size, section);
      EXPECT_EQ(QByteArray(start, before.size()), expected) << "only the section changes";
    }
    // Codes outside the six editable sections give a null pointer and size 0, and writes to them
    // are refused.
    for (const int other : {100, 101, 108, 110, 115, 125, 126, 99}) {
      EXPECT_EQ(info.GetBuff(other), nullptr) << other;
      EXPECT_EQ(info.GetBuffSize(other), 0);
      EXPECT_FALSE(info.SetBuff(other, "x", 1));
    }
  }
}

TEST(DvrInfo, DecodesTheSimulatorsBlockOfEitherLayout) {
  // The 4-channel NTSC block must decode as type 10 and the 16-channel PAL block as type 20.
  const std::pair<int, bool> setups[] = {{4, false}, {16, true}};
  for (const auto& [channels, pal] : setups) {
    QV_cDvrInfo info;
    ASSERT_EQ(info.SetDvr(SimulatorBlock(channels, pal)), 0);
    EXPECT_EQ(info.GetType(), channels == 4 ? 10 : 20);
    EXPECT_EQ(info.GetLayout()->channels, channels);
    EXPECT_EQ(info.GetDisplayConf_VideoType(), pal ? 2 : 1);
    EXPECT_EQ(info.GetVopMode(), pal ? 1 : 0);
    // Checks the last channel and sensor names, at index channels-1 for each layout.
    EXPECT_EQ(info.GetChConf_ChannelName(channels - 1), QString("Camera %1").arg(channels));
    EXPECT_EQ(info.GetAlarmInConf_Title(channels - 1), QString("Door %1").arg(channels));
    EXPECT_EQ(info.GetAlarmOutConf_Title(3), "Siren 4");
    EXPECT_EQ(info.GetAlarmOutConf_DWell(), 2);
    EXPECT_EQ(info.GetRecord_Event(2), 3);
    EXPECT_EQ(info.GetRecord_Panic(2), 6);
  }
}

}  // namespace
