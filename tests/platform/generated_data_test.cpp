// The program folder's generated data: every bitmap, the empty site database,
// the decoder's probe stream and the empty folders the program expects.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QStringList>
#include <QTextStream>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "sql_database.h"

namespace fs = std::filesystem;

namespace {

// Both roots come from build-time macros: the program folder holds the generated files under test,
// the source folder holds the bitmap table and the stream fixtures.
const fs::path kProgramDir = KARV_PROGRAM_DIR;
const fs::path kSourceDir = KARV_SOURCE_DIR;

// One row of the bitmap table: a file name under Icon and the width and height that bitmap must
// have.
struct TableRow {
  QString file;
  int width = 0;
  int height = 0;
};

// Blank lines and lines starting with '#' are skipped, and a row with fewer than three
// tab-separated cells is reported as a failure while reading goes on; a width or height that is
// not a number becomes 0 through toInt. A table that fails to open records a failure and yields no
// rows, which the caller's non-empty check then stops on.
std::vector<TableRow> ReadBitmapTable() {
  QFile file(QString::fromStdString((kSourceDir / "tools/bmpgen/bitmaps.tsv").string()));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
  std::vector<TableRow> rows;
  QTextStream in(&file);
  while (!in.atEnd()) {
    const QString line = in.readLine();
    if (line.trimmed().isEmpty() || line.startsWith('#')) continue;
    const QStringList cells = line.split('\t');
    if (cells.size() < 3) {
      ADD_FAILURE() << "short row: " << line.toStdString();
      continue;
    }
    rows.push_back({cells[0], cells[1].toInt(), cells[2].toInt()});
  }
  return rows;
}

// Reads the whole file; a missing or unreadable file gives an empty vector, so callers check the
// size before indexing.
std::vector<unsigned char> ReadBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The type is the low five bits of the first byte after the start code.
struct Nal {
  int type;
  std::size_t size;  // without its start code
};

// Splits an Annex-B stream at its start codes (00 00 01, or 00 00 00 01).
std::vector<Nal> NalUnits(const std::vector<unsigned char>& bytes) {
  // A four-byte start code is found here too, because its last three bytes are 00 00 01; its extra
  // leading zero is dealt with below.
  std::vector<std::size_t> starts;  // first byte after each start code
  for (std::size_t i = 0; i + 3 <= bytes.size(); ++i) {
    if (bytes[i] == 0 && bytes[i + 1] == 0 && bytes[i + 2] == 1) starts.push_back(i + 3);
  }
  std::vector<Nal> nals;
  // A start code at the very end of the buffer is skipped, since no header byte follows it.
  for (std::size_t k = 0; k < starts.size() && starts[k] < bytes.size(); ++k) {
    // The unit runs up to the next start code's three bytes; the last unit runs to the end of the
    // buffer.
    std::size_t end = k + 1 < starts.size() ? starts[k + 1] - 3 : bytes.size();
    // For 00 00 00 01 67 AA 00 00 00 01 68 the starts are 4 and 10, so the first end is 10 - 3 =
    // 7; byte 6 is zero, so the end becomes 6, giving a type 7 unit of size 2.
    if (end > starts[k] && bytes[end - 1] == 0) --end;  // the fourth byte of a long start code
    nals.push_back({bytes[starts[k]] & 0x1F, end - starts[k]});
  }
  return nals;
}

bool HasNal(const std::vector<Nal>& nals, int type) {
  return std::any_of(nals.begin(), nals.end(), [type](const Nal& n) { return n.type == type; });
}

// Unit types from the H.264 standard: sequence parameter set, picture parameter set and an
// instantaneous-decoding-refresh slice.
constexpr int kSps = 7;
constexpr int kPps = 8;
constexpr int kIdrSlice = 5;

// An Annex-B stream opening with a start code and a sequence parameter set,
// with a picture parameter set and a key frame in it.
void ExpectPlayableStream(const fs::path& file) {
  SCOPED_TRACE(file.string());
  const std::vector<unsigned char> bytes = ReadBytes(file);
  // Five bytes are enough for a four-byte start code plus the first unit's header byte.
  ASSERT_GE(bytes.size(), 5u);
  const bool longStart = bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 0 && bytes[3] == 1;
  const bool shortStart = bytes[0] == 0 && bytes[1] == 0 && bytes[2] == 1;
  ASSERT_TRUE(longStart || shortStart);
  const std::vector<Nal> nals = NalUnits(bytes);
  ASSERT_FALSE(nals.empty());
  EXPECT_EQ(nals.front().type, kSps);
  EXPECT_TRUE(HasNal(nals, kPps));
  EXPECT_TRUE(HasNal(nals, kIdrSlice));
}

TEST(GeneratedBitmaps, EveryRowOfTheTableIsABmpOfItsSize) {
  const std::vector<TableRow> rows = ReadBitmapTable();
  ASSERT_FALSE(rows.empty());
  for (const TableRow& row : rows) {
    SCOPED_TRACE(row.file.toStdString());
    const fs::path file = kProgramDir / "Icon" / row.file.toStdString();
    const std::vector<unsigned char> bytes = ReadBytes(file);
    // 54 bytes is the BMP file header (14) plus the 40-byte info header; the raw 'BM' check runs
    // apart from QImage, which is told the format and might otherwise accept other data.
    ASSERT_GE(bytes.size(), 54u);
    EXPECT_EQ(bytes[0], 'B');
    EXPECT_EQ(bytes[1], 'M');
    const QImage image(QString::fromStdString(file.string()), "BMP");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), row.width);
    EXPECT_EQ(image.height(), row.height);
  }
}

// The files the program loads, by the names and numbers it builds, with the
// sizes its drawing code relies on (0 = any size).
TEST(GeneratedBitmaps, EveryPictureTheProgramLoadsExists) {
  struct Expected {
    QString file;
    int width;
    int height;
  };
  std::vector<Expected> expected;
  // Names are zero-padded to three digits, so 5 gives "005.bmp" and 315 gives "315.bmp"; a width
  // of 0 means the size is not checked.
  auto numbered = [&](int number, int width, int height) {
    expected.push_back({QString::asprintf("%03d.bmp", number), width, height});
  };
  for (int n : {100, 101, 105, 106, 110, 111, 115, 116, 120, 121}) numbered(n, 32, 32);
  // Image buttons load n, n + 1 and n + 2.
  std::vector<int> buttonBases = {1,  5,  10, 15, 20, 30, 35, 40,  45, 50,
                                  55, 60, 65, 70, 75, 80, 90, 310, 315};
  // Adds the bases 200, 205, ... up to 275.
  for (int i = 0; i < 16; ++i) buttonBases.push_back(200 + 5 * i);
  // Adds 500, 505, 510, 515, ... up to 560 and 565.
  for (int i = 0; i < 7; ++i) {
    buttonBases.push_back(500 + 10 * i);      // tool bar, first image set
    buttonBases.push_back(500 + 10 * i + 5);  // and second
  }
  for (int base : buttonBases) {
    for (int k = 0; k < 3; ++k) numbered(base + k, 0, 0);
  }
  // The playback bar's buttons load c to c + 3, drawn 21 x 21.
  for (int c : {700, 705, 710, 750, 755}) {
    for (int k = 0; k < 4; ++k) numbered(c + k, 21, 21);
  }
  for (int k = 0; k < 4; ++k) numbered(720 + k, 0, 0);
  expected.push_back({"20090820.dat", 147, 30});
  expected.push_back({"Sound.bmp", 15, 7});
  for (const char* name :
       {"NoSignal.BMP", "login.bmp", "Board.bmp", "folder_close16.bmp", "folder_open16.bmp",
        "folder_inert16.bmp", "folder_close.bmp", "folder_open.bmp", "connect_no.bmp",
        "connect_ing.bmp", "connect_int.bmp", "connect_yes.bmp", "sen_off.bmp", "sen_on.bmp",
        "ctl_off.bmp", "ctl_on.bmp", "cam_non.bmp", "cam_con.bmp"}) {
    expected.push_back({name, 0, 0});
  }

  for (const Expected& e : expected) {
    SCOPED_TRACE(e.file.toStdString());
    const QImage image(
        QString::fromStdString((kProgramDir / "Icon" / e.file.toStdString()).string()), "BMP");
    ASSERT_FALSE(image.isNull());
    if (e.width != 0) {
      EXPECT_EQ(image.width(), e.width);
      EXPECT_EQ(image.height(), e.height);
    }
  }
  // The header stretches every picture from the size of the first one.
  const QImage header(QString::fromStdString((kProgramDir / "Icon/folder_close.bmp").string()),
                      "BMP");
  for (const char* name :
       {"folder_open.bmp", "connect_no.bmp", "connect_ing.bmp", "connect_yes.bmp"}) {
    EXPECT_EQ(QImage(QString::fromStdString((kProgramDir / "Icon" / name).string()), "BMP").size(),
              header.size())
        << name;
  }
}

TEST(GeneratedSiteDatabase, HoldsTheFiveTablesTheTopGroupAndTheTopMapButNoAccount) {
  // Opened read-only so the test cannot change the generated database it checks.
  auto db = SqlDatabase::OpenExisting(kProgramDir / "db/NONAME.MDB", /*readOnly=*/true);
  ASSERT_TRUE(db);

  struct Table {
    std::string name;
    std::vector<QString> columns;
  };
  const std::vector<Table> tables = {
      {"Group", {"strName", "strMap"}},
      {"UserInfo",
       {"nDvrKind", "strGroupName", "strName", "strAdress", "str_nID", "strId", "strPwd",
        "nCmdPort", "nDataPort"}},
      {"Account", {"nPermision", "strName", "strId", "strPwd", "strTel", "strDescription"}},
      {"Eventlog",
       {"str_nID", "strName", "ViewTime", "pbTime", "alarm", "vloss", "motion", "sensor",
        "record"}},
      {"MapInfo",
       {"str_nID", "strGName", "strOName", "str_pID", "strX", "strY", "strAngle", "strImgPath"}},
  };
  for (const Table& table : tables) {
    SCOPED_TRACE(table.name);
    std::vector<QString> columns;
    for (const SqlRow& row :
         db->Query("SELECT name FROM pragma_table_info(?)", {QString::fromStdString(table.name)})) {
      columns.push_back(row[0]);
    }
    EXPECT_EQ(columns, table.columns);
  }
  // Event times and masks compare as numbers, even against quoted decimal text.
  EXPECT_EQ(
      db->Query("SELECT count(*) FROM pragma_table_info('Eventlog') WHERE type = 'INTEGER'")[0][0],
      "7");

  // Exactly one group row is allowed, and its name must match the literal.
  const SqlRows groups = db->Query("SELECT strName FROM [Group] ORDER BY strName");
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0][0], "00-517-3920");
  // One map has 'Root' as its parent, and the total count of 1 makes it the only map.
  const SqlRows top = db->Query("SELECT strImgPath FROM MapInfo WHERE str_pID = 'Root'");
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(db->Query("SELECT count(*) FROM MapInfo")[0][0], "1");
  for (const char* empty : {"Account", "UserInfo", "Eventlog"}) {
    EXPECT_EQ(db->Query(std::string("SELECT count(*) FROM ") + empty)[0][0], "0") << empty;
  }
}

TEST(GeneratedStreams, ProbeStreamAndFixturesAreAnnexBWithParameterSetsAndAKeyFrame) {
  ExpectPlayableStream(kProgramDir / "Data-nocam.264");
  for (const char* fixture :
       {"cif_ntsc.264", "cif_pal.264", "d1_ntsc.264", "d1_pal.264", "d1_big_keyframes.264"}) {
    ExpectPlayableStream(kSourceDir / "tests/data" / fixture);
  }
}

// 65536 bytes is 64 KiB; each key-frame unit must be larger than that, and at least two must be
// present.
TEST(GeneratedStreams, BigKeyFrameFixtureHasKeyFramesOver64KiB) {
  const std::vector<Nal> nals = NalUnits(ReadBytes(kSourceDir / "tests/data/d1_big_keyframes.264"));
  int big = 0;
  for (const Nal& nal : nals) {
    if (nal.type == kIdrSlice) {
      EXPECT_GT(nal.size, 65536u);
      ++big;
    }
  }
  EXPECT_GE(big, 2);
}

TEST(GeneratedFolders, ProfileAndRecordingFoldersExist) {
  EXPECT_TRUE(fs::is_directory(kProgramDir / "CFG"));
  EXPECT_TRUE(fs::is_directory(kProgramDir / "Save"));
}

}  // namespace
