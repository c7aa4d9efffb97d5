// The rules of the setting pages, without a display: what each page reads
// from a section, and the exact bytes it builds for an upload.
#include <gtest/gtest.h>

#include "action_form.h"
#include "motion_edit.h"
#include "network_form.h"
#include "record_form.h"
#include "setting_lists.h"
#include "setup_form.h"
#include "wire_bytes.h"

using namespace dvrsetting;
using setting_lists::kNone;

namespace {

// The 4-channel layout.
const Layout& Small() { return Layout4Channels(); }
// The 16-channel layout.
const Layout& Big() { return Layout16Channels(); }

// All-zero bytes, sized for the section code in that layout. PlaceOf's result is dereferenced, so
// the code must exist in the layout.
SectionCopy Zeroes(const Layout& layout, int code) { return SectionCopy(PlaceOf(layout, code)->size, 0); }

// Reads a little-endian int32 at a byte offset in the section.
std::int32_t I32(const SectionCopy& s, std::size_t at) { return dvrproto::ReadLeI32(s, at); }
// The cast to uint32 keeps the bit pattern of a negative value.
void PutI32(SectionCopy& s, std::size_t at, std::int32_t v) { dvrproto::WriteLe32(s, at, std::uint32_t(v)); }

// The offsets at which two sections differ.
std::vector<std::size_t> Changed(const SectionCopy& a, const SectionCopy& b) {
  // Compares only the common length, so a difference in size never shows up as a changed offset.
  std::vector<std::size_t> at;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] != b[i]) at.push_back(i);
  }
  return at;
}

}  // namespace

// ---- Record -------------------------------------------------------------------------

TEST(RecordForm, OutOfRangeValuesShowBlankAndGoBackUnchanged) {
  // Record section offsets in the 4-channel layout: resolution at 2, event dwell (int32) at 8,
  // event rate at 12 and quality at 13, panic dwell at 48+4 and panic quality at 48+9.
  SectionCopy s = Zeroes(Small(), kRecordSection);
  s[2] = 7;                // resolution past "CIF"
  s[12] = 0xFF;            // event rate
  s[13] = 6;               // event quality past "Min"
  PutI32(s, 8, 45);        // event dwell: no list entry
  s[48 + 9] = 5;           // panic quality "Min" (in range)
  PutI32(s, 48 + 4, 600);  // panic dwell "10 min"
  // Values with no list entry read as kNone, while 600 seconds reads as entry 6.
  const RecordForm form = record_form::Read(Small(), s);
  EXPECT_EQ(form.resolution, kNone);
  EXPECT_EQ(form.eventRate, kNone);
  EXPECT_EQ(form.eventQuality, kNone);
  EXPECT_EQ(form.eventDwell, kNone);
  EXPECT_EQ(form.panicQuality, 5);
  EXPECT_EQ(form.panicDwell, 6);
  // An untouched form must rebuild the section byte for byte: a kNone field leaves its stored
  // bytes alone.
  EXPECT_EQ(record_form::Build(Small(), s, form), s);

  RecordForm chosen = form;
  chosen.eventDwell = 0;  // the operator picks " 1 sec"
  const SectionCopy built = record_form::Build(Small(), s, chosen);
  EXPECT_EQ(I32(built, 8), 1);
  // 45 and 1 differ only in the low byte, and the upper three bytes are already zero, so offset 8
  // is the only change.
  EXPECT_EQ(Changed(s, built), (std::vector<std::size_t>{8}));
}

TEST(RecordForm, EachValueLandsAtItsOffsetInBothLayouts) {
  struct Case {
    const Layout* layout;
    int RecordForm::*field;
    int choice;
    std::size_t offset;
    std::int32_t stored;  // read back as a byte, or an int32 for dwell times
    bool isInt;
  };
  const Case cases[] = {
      {&Small(), &RecordForm::resolution, 2, 2, 2, false},
      {&Small(), &RecordForm::scheduleRate, 3, 49, 3, false},
      {&Small(), &RecordForm::eventQuality, 4, 13, 4, false},
      {&Small(), &RecordForm::panicRate, 1, 56, 1, false},
      {&Big(), &RecordForm::scheduleRate, 4, 145, 4, false},
      {&Big(), &RecordForm::scheduleQuality, 1, 146, 1, false},
      {&Big(), &RecordForm::panicDwell, 7, 148, 1800, true},
      {&Big(), &RecordForm::eventDwell, 4, 8, 60, true},
  };
  // Sets one field on a zero section. Choice 7 for a dwell stores 1800 s and choice 4 stores 60 s;
  // 1800 = 0x708 changes two bytes, and front() requires the first changed byte to be the field's
  // own offset.
  for (const Case& c : cases) {
    const SectionCopy s = Zeroes(*c.layout, kRecordSection);
    RecordForm form = record_form::Read(*c.layout, s);
    form.*c.field = c.choice;
    const SectionCopy built = record_form::Build(*c.layout, s, form);
    EXPECT_EQ(c.isInt ? I32(built, c.offset) : built[c.offset], c.stored) << "offset " << c.offset;
    EXPECT_EQ(Changed(s, built).front(), c.offset);
  }
}

// ---- Network ------------------------------------------------------------------------

TEST(NetworkForm, SmtpAddressMustBeFourNumbersUpTo255) {
  struct Case {
    const char* text;
    bool valid;
    std::array<std::uint8_t, 4> bytes;
  };
  const Case cases[] = {
      {"192.168.0.10", true, {192, 168, 0, 10}},
      {"0.0.0.0", true, {0, 0, 0, 0}},
      {"255.255.255.255", true, {255, 255, 255, 255}},
      {" 10.1.2.3 ", true, {10, 1, 2, 3}},
      {"010.001.2.3", true, {10, 1, 2, 3}},
      {"10.1", false, {}},
      {"300.1.1.1", false, {}},
      {"1.2.3.256", false, {}},
      {"1.2.3.4.5", false, {}},
      {"1..2.3", false, {}},
      {"1.2.3.", false, {}},
      {"-1.2.3.4", false, {}},
      {"+1.2.3.4", false, {}},
      {"1.2.3.4x", false, {}},
      {"1 .2.3.4", false, {}},
      {"0001.2.3.4", false, {}},
      {"mail.example.com", false, {}},
      {"", false, {}},
  };
  // Accepted: surrounding spaces and parts of up to three digits with leading zeros. Refused:
  // missing, extra or empty parts, signs, parts over 255, stray or inner characters, four-digit
  // parts, names and the empty string.
  for (const Case& c : cases) {
    const auto address = network_form::GetIP(QString::fromLatin1(c.text));
    EXPECT_EQ(address.has_value(), c.valid) << c.text;
    if (c.valid && address) {
      EXPECT_EQ(*address, c.bytes) << c.text;
    }
  }
}

TEST(NetworkForm, ServerByAddressKeepsTheNameAndStreamingSettings) {
  // In the network section, the server address bytes are at 40 to 43 and the server name text at
  // 44. Streaming fields sit at 433, 434 and 436.
  SectionCopy s = Zeroes(Small(), kNetworkSection);
  const std::string name = "smtp.example.com";
  std::copy(name.begin(), name.end(), s.begin() + 44);
  s[433] = 9;  // streaming rate out of range: goes back as it came
  s[434] = 2;
  PutI32(s, 436, 1);
  NetworkForm form = network_form::Read(s);
  EXPECT_EQ(form.server, "0.0.0.0");
  EXPECT_EQ(network_form::ServerText(s, true), QString::fromStdString(name));

  form.server = "192.168.0.10";
  const auto built = network_form::Build(s, form);
  ASSERT_TRUE(built);
  EXPECT_EQ(Changed(s, *built), (std::vector<std::size_t>{40, 41, 43}));
  EXPECT_EQ((*built)[40], 192);
  EXPECT_EQ((*built)[41], 168);
  EXPECT_EQ((*built)[42], 0);
  EXPECT_EQ((*built)[43], 10);

  form.server = "10.1";
  EXPECT_FALSE(network_form::Build(s, form)) << "an incomplete address is refused, not read as 10.1.0.0";
}

// Each room counts its terminating zero: sender 64 bytes at 240, receiver 128 at 304, server name
// 196 at 44. So 63, 127 and 195 characters each leave exactly one zero byte.
TEST(NetworkForm, TextsAreKeptWithinTheirRooms) {
  SectionCopy s = Zeroes(Small(), kNetworkSection);
  NetworkForm form = network_form::Read(s);
  form.useDns = true;
  form.sender = QString(63, 'a');
  form.receiver = QString(127, 'b');
  form.server = QString(195, 'c');
  const auto built = network_form::Build(s, form);
  ASSERT_TRUE(built);
  EXPECT_EQ((*built)[240 + 62], 'a');
  EXPECT_EQ((*built)[240 + 63], 0);
  EXPECT_EQ((*built)[304 + 127], 0);
  EXPECT_EQ((*built)[44 + 195], 0);

  for (QString NetworkForm::*field : {&NetworkForm::sender, &NetworkForm::receiver, &NetworkForm::server}) {
    NetworkForm tooLong = form;
    // One more character, two bytes in UTF-8, pushes each text one byte past its room. Build then
    // returns nothing rather than truncating.
    tooLong.*field += QStringLiteral("\u00e9");  // two more bytes in UTF-8
    EXPECT_FALSE(network_form::Build(s, tooLong));
  }
}

TEST(NetworkForm, UntouchedTextGoesBackByteForByte) {
  SectionCopy s = Zeroes(Small(), kNetworkSection);
  s[38] = 1;
  // 0xFF is not valid UTF-8. Because the form's text is untouched, Build must copy the stored
  // bytes rather than re-encode the decoded text.
  s[44] = char(0xFF);  // not UTF-8
  s[45] = 'x';
  const NetworkForm form = network_form::Read(s);
  const auto built = network_form::Build(s, form);
  ASSERT_TRUE(built);
  EXPECT_EQ(*built, s);
}

// ---- Setup --------------------------------------------------------------------------

TEST(SetupForm, TitlesTypesAndDwellWithOutOfRangeValuesKept) {
  // In the 16-channel layout, sensor records are 56 bytes with the type at +17. The alarm section
  // holds a dwell int32 at 0, then 20-byte records from 4 with the type int32 at +16, so output
  // 3's type is at 60 and output 2's title at 24.
  SectionCopy sensors = Zeroes(Big(), kAlarmInSection);
  SectionCopy alarms = Zeroes(Big(), kAlarmOutSection);
  sensors[56 * 3 + 17] = 4;  // sensor 4's type: neither NO nor NC
  PutI32(alarms, 20 + 20 * 2, 0x100);  // output 3's type
  PutI32(alarms, 0, 45);               // dwell: no list entry
  // 4, 0x100 and 45 match no list entry and read as kNone, and both builds hand the inputs back
  // unchanged.
  const SetupForm form = setup_form::Read(Big(), sensors, alarms);
  EXPECT_EQ(form.sensorType[3], kNone);
  EXPECT_EQ(form.alarmType[2], kNone);
  EXPECT_EQ(form.dwell, kNone);
  EXPECT_EQ(setup_form::BuildSensors(Big(), sensors, form), sensors);
  EXPECT_EQ(setup_form::BuildAlarms(alarms, form), alarms);

  SetupForm edited = form;
  edited.sensorTitle[15] = "Back door";
  edited.sensorType[3] = 1;
  edited.alarmTitle[1] = "Siren";
  edited.alarmType[2] = 0;
  // Dwell entry 2 is stored as 10 seconds.
  edited.dwell = 2;
  const SectionCopy s = setup_form::BuildSensors(Big(), sensors, edited);
  EXPECT_EQ(std::string(s.begin() + 56 * 15, s.begin() + 56 * 15 + 10), std::string("Back door\0", 10));
  EXPECT_EQ(s[56 * 3 + 17], 1);
  const SectionCopy a = setup_form::BuildAlarms(alarms, edited);
  EXPECT_EQ(std::string(a.begin() + 24, a.begin() + 30), std::string("Siren\0", 6));
  EXPECT_EQ(I32(a, 60), 0);
  EXPECT_EQ(I32(a, 0), 10);
}

// ---- Action -------------------------------------------------------------------------

TEST(ActionForm, WordsLoadAndStoreAsThePageShowsThem) {
  struct Case {
    std::int32_t a, b;
    int alarm;
    bool email, popup, beep;
    std::int32_t storedA, storedB;
  };
  // In word a, alarm n is bit value 1<<(n-1), so 0x02 is alarm 2 and 0x08 is alarm 4; 0x10 is the
  // beep. In b, 0x2 is email and 0x1 is popup. Storing writes only these bits, so 0x06 keeps only
  // alarm 2 and b's 0x20 is dropped.
  const Case cases[] = {
      {0x12, 0x0, 2, false, false, true, 0x12, 0x0},   // alarm 2 and the beep
      {0x06, 0x0, 2, false, false, false, 0x02, 0x0},  // the lowest output wins; the other is cleared
      {0x20, 0x0, 0, false, false, false, 0x00, 0x0},  // above 15 but bit 4 clear: no beep
      {0x10, 0x3, 0, true, true, true, 0x10, 0x3},
      {0x08, 0x22, 4, true, false, false, 0x08, 0x2},  // B bit 5 is not the page's
  };
  for (const Case& c : cases) {
    const ActionRow row = action_form::LoadRow({c.a, c.b});
    EXPECT_EQ(row.alarm, c.alarm) << std::hex << c.a;
    EXPECT_EQ(row.email, c.email) << std::hex << c.b;
    EXPECT_EQ(row.popup, c.popup) << std::hex << c.b;
    EXPECT_EQ(row.beep, c.beep) << std::hex << c.a;
    const ActionWords stored = action_form::StoreRow(row);
    EXPECT_EQ(stored.a, c.storedA);
    EXPECT_EQ(stored.b, c.storedB);
  }
}

TEST(ActionForm, EachSectionKeepsItsWordsWhereTheLayoutSays) {
  struct Case {
    const Layout* layout;
    int code;
    std::size_t offsetOfChannel1;
  };
  // Channel 1's word a sits at this offset and word b four bytes after it. For example, the motion
  // section has a 12-byte header plus one record (288 or 304 bytes) plus 276, giving 576 and 592.
  const Case cases[] = {
      {&Small(), kVideoLossSection, 32}, {&Big(), kVideoLossSection, 48}, {&Small(), kAlarmInSection, 68},
      {&Big(), kAlarmInSection, 84},     {&Small(), kMotionSection, 576}, {&Big(), kMotionSection, 592},
  };
  for (const Case& c : cases) {
    const SectionCopy s = Zeroes(*c.layout, c.code);
    std::vector<ActionRow> rows = action_form::Read(*c.layout, c.code, s);
    ASSERT_EQ(int(rows.size()), c.layout->channels);
    // Alarm 3 with email and beep stores a = 0x14 and b = 0x2. Each is one nonzero byte over
    // zeros, hence exactly two changed offsets.
    rows[1] = {3, true, false, true};
    const SectionCopy built = action_form::Build(*c.layout, c.code, s, rows);
    EXPECT_EQ(I32(built, c.offsetOfChannel1), 0x14) << c.code;
    EXPECT_EQ(I32(built, c.offsetOfChannel1 + 4), 0x2) << c.code;
    EXPECT_EQ(Changed(s, built).size(), 2u) << c.code;
  }
}

// ---- Motion -------------------------------------------------------------------------

TEST(MotionEdit, SelectAllCoversTheGridAndNothingBeyond) {
  // Video type 1 (NTSC) has 15 rows and type 2 (PAL) 18, each with kMotionColumns columns.
  for (int videoType : {1, 2}) {
    MotionEdit edit(MotionRecord{}, videoType);
    edit.SelectAll();
    const int cells = MotionRows(videoType) * kMotionColumns;
    EXPECT_EQ(edit.CountSelected(), cells);
    const MotionGrid& grid = edit.Record().grid;
    const int lastWord = (cells - 1) / 32;
    // NTSC: 675 cells end in word 21, with 675-672 = 3, so only its top 3 bits are set. PAL: 810
    // cells end in word 25 with its top 10 bits set.
    EXPECT_EQ(grid[std::size_t(lastWord)], 0xFFFFFFFFu << (32 - cells % 32)) << "bits past cell " << cells;
    for (std::size_t w = std::size_t(lastWord) + 1; w < grid.size(); ++w) EXPECT_EQ(grid[w], 0u);
    edit.ClearAll();
    EXPECT_EQ(edit.CountSelected(), 0);
  }
}

TEST(MotionEdit, DraggedRectangleSetsItsCellsEitherWay) {
  MotionEdit edit(MotionRecord{}, 1);
  // Corners may come in either order: rows 0 to 2 and columns 1 to 3 give 9 cells.
  edit.SetCells(2, 3, 0, 1);
  EXPECT_EQ(edit.CountSelected(), 9);
  EXPECT_TRUE(edit.IsCell(0, 1) && edit.IsCell(2, 3) && edit.IsCell(1, 2));
  EXPECT_FALSE(edit.IsCell(0, 0) || edit.IsCell(3, 3) || edit.IsCell(2, 4));
  EXPECT_TRUE(edit.Record().grid[1] & (0x80000000u >> 14)) << "cell (1, 1) is bit 46: word 1, 15th from the top";

  // Clipped to the grid, so only cell (14,44) is added, for a count of 10.
  edit.SetCells(14, 44, 40, 60);  // reaching outside the grid
  EXPECT_EQ(edit.CountSelected(), 10);
}

TEST(MotionEdit, SensitivityLevels) {
  // Stored sensitivity to level: 50 and 54 give 0, 45 and 47 give 1, 5 and 3 give 9, and 55, 0 and
  // 255 give no level.
  const std::pair<int, int> cases[] = {{50, 0}, {45, 1}, {47, 1}, {5, 9}, {54, 0},
                                       {55, kNone}, {0, kNone}, {255, kNone}, {3, 9}};
  for (const auto& [stored, level] : cases) EXPECT_EQ(MotionEdit::LevelOf(stored), level) << stored;
  MotionRecord stored;
  stored.daytime = 0xFF;
  MotionEdit edit(stored, 1);
  // kNone leaves the stored 0xFF in place; level 9 then writes 5.
  edit.SetDaytimeLevel(kNone);
  EXPECT_EQ(edit.Record().daytime, 0xFF);
  edit.SetDaytimeLevel(9);
  EXPECT_EQ(edit.Record().daytime, 5);
}

TEST(MotionSection, UploadKeepsTheBlocksActionWordsAndCountsAtUploadTime) {
  SectionCopy stored = Zeroes(Small(), kMotionSection);
  auto record = ReadMotion(Small(), stored, 2);
  // The work copy is taken before the action words change. The upload must still carry the words
  // committed to the stored section since then.
  MotionEdit work(*record, 1);  // taken before the Action page's change
  record->actions = {0x11, 0x2};
  WriteMotion(Small(), stored, 2, *record);  // the Action page's change is committed

  work.SetCells(0, 0, 1, 1);
  work.SetEnabled(true);
  // Without a recount the stored count of 0 stays, so the count alone never makes the section look
  // changed.
  const SectionCopy check = BuildMotionSection(Small(), stored, 2, work, /*recount=*/false);
  EXPECT_EQ(ReadMotion(Small(), check, 2)->selectedCells, 0) << "the count never counts as a change";
  // With recount, the 2 by 2 block set above is counted as 4.
  const SectionCopy upload = BuildMotionSection(Small(), stored, 2, work, /*recount=*/true);
  const auto sent = ReadMotion(Small(), upload, 2);
  EXPECT_EQ(sent->selectedCells, 4);
  EXPECT_EQ(sent->enabled, 1);
  EXPECT_EQ(sent->actions.a, 0x11);
  EXPECT_EQ(sent->actions.b, 0x2);
  // Channel 2's record in the 4-channel layout starts after the 12-byte header and two 288-byte
  // records. Every changed byte must fall inside this record.
  const std::size_t first = 12 + 288 * 2;
  for (std::size_t at : Changed(stored, upload)) EXPECT_TRUE(at >= first && at < first + 288) << "byte " << at;
}
