#include <QCoreApplication>
#include <QTemporaryDir>
#include <climits>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>

#include "QV_cBaseCFG.h"
#include "QV_cDrawObject.h"
#include "QV_cNetHeader.h"
#include "QV_cUserDB.h"
#include "QV_cUtil.h"
#include "profile_file.h"

namespace {

// A program folder of its own for each test (KARV_HOME points at it).
class ProgramFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qputenv("KARV_HOME", dir_.path().toUtf8());
    std::filesystem::create_directories(Root() / "CFG");
  }
  void TearDown() override { qunsetenv("KARV_HOME"); }
  std::filesystem::path Root() const { return dir_.path().toStdString(); }
  QTemporaryDir dir_;
};

TEST_F(ProgramFolderTest, CurrPathIsTheFolderWithTrailingSlash) {
  EXPECT_EQ(QV_cUtil::GetCurrPath(1), dir_.path() + "/");
  EXPECT_EQ(QV_cUserDB::GetCurrPath(), dir_.path() + "/");
  EXPECT_TRUE(QV_cUtil::GetCurrPath(0).endsWith("shared_services_test"));
}

TEST_F(ProgramFolderTest, SavePathDefaultsReadsOnceAndIsSetForGood) {
  // Runs as one story because the cached value lives for the process.
  const auto ini = Root() / "CFG/SaveFilePath.ini";
  profile::Write(ini, "SaveFilePath", "path", "");
  EXPECT_EQ(QV_cUserDB::GetSaveFilePath(), dir_.path() + "/Save/");  // empty value: default

  QV_cUserDB::SetSaveFilePath("/srv/video/");
  std::filesystem::remove(ini);
  EXPECT_EQ(QV_cUserDB::GetSaveFilePath(), "/srv/video/");  // no re-read after the file went
  QV_cUserDB::SetSaveFilePath("/srv/other/");
  EXPECT_EQ(profile::Read(ini, "SaveFilePath", "path"), "/srv/other/");  // written at once
}

// A save folder the settings file names is taken up to the length the user
// pop-up takes (245 characters) when each of its names fits the system's
// limit; a longer one is refused when it is read: the operator is told, and
// the default folder is used.
TEST_F(ProgramFolderTest, SavePathsPastTheLimitsAreRefusedAtLoad) {
  std::vector<QString> notices;
  QV_cUserDB::SetNoticeHook([&](const QString& text) { notices.push_back(text); });
  const QString fits = "/" + QString(QV_cUserDB::kMaxSaveFilePathLength - 2, 'f') + "/";
  const QString defaultFolder = dir_.path() + "/Save/";
  const struct {
    const char* name;
    std::string stored;
    QString read;
  } table[] = {
      {"245 characters", fits.toStdString(), fits},
      {"246 characters", ("/g" + fits).toStdString(), defaultFolder},
      {"1 MB of folders", QString("/%1").arg(QString(199, 'm')).repeated(5000).toStdString() + "/", defaultFolder},
      {"a name past the system's limit", "/" + QString(NAME_MAX / 2 + 1, QChar(0xE9)).toStdString() + "/",
       defaultFolder},
  };
  for (const auto& row : table) {
    SCOPED_TRACE(row.name);
    QV_cUserDB::SetSaveFilePath("");  // forgets the folder read before
    std::ofstream(Root() / "CFG/SaveFilePath.ini", std::ios::binary)
        << "[SaveFilePath]\r\npath=" << row.stored << "\r\n";
    notices.clear();
    EXPECT_EQ(QV_cUserDB::GetSaveFilePath(), row.read);
    QCoreApplication::processEvents();
    if (row.read == defaultFolder) {
      EXPECT_EQ(notices, std::vector<QString>{"The save folder named in CFG/SaveFilePath.ini is too long (at most 245 "
                                              "characters); recordings are saved in the default folder:\n" +
                                              defaultFolder});
    } else {
      EXPECT_TRUE(notices.empty());
    }
  }
  QV_cUserDB::SetNoticeHook(nullptr);
}

TEST_F(ProgramFolderTest, StatusPictures) {
  std::filesystem::create_directories(Root() / "Icon");
  QImage on(4, 4, QImage::Format_RGB32);
  on.fill(Qt::red);
  ASSERT_TRUE(on.save(QString::fromStdString((Root() / "Icon/121.bmp").string()), "BMP"));
  QV_cUserDB db;  // loads the pictures
  ASSERT_NE(QV_cUserDB::GetQVBitmap(4, 7), nullptr);  // any non-zero "on" selects the on picture
  EXPECT_EQ(QV_cUserDB::GetQVBitmap(4, 7)->pixelColor(0, 0), QColor(Qt::red));
  EXPECT_TRUE(QV_cUserDB::GetQVBitmap(0, 0)->isNull());  // missing file: empty picture
  EXPECT_EQ(QV_cUserDB::GetQVBitmap(5, 0), nullptr);
  EXPECT_EQ(QV_cUserDB::GetQVBitmap(-1, 0), nullptr);
}

class FiveKeys : public QV_cBaseCFG {
 public:
  explicit FiveKeys(QString file) : file_(std::move(file)) {}
  void Init() override { LoadKeys(file_, "S", {"a", "b", "c", "d", "e"}); }
  QString file_;
};

TEST_F(ProgramFolderTest, ConfigLoadsAllOrNothing) {
  const auto ini = Root() / "CFG/five.inf";
  std::ofstream(ini) << "[S]\na=1\nb=2\nd=4\ne=5\n";
  FiveKeys partial(QString::fromStdString(ini.string()));
  partial.Init();
  EXPECT_EQ(partial.GetCount(), 0);  // the third key is missing

  std::ofstream(ini) << "[S]\na=x\nB=2\nc=abc\nd=2\ne=0\n";
  FiveKeys cfg(QString::fromStdString(ini.string()));
  cfg.Init();
  ASSERT_EQ(cfg.GetCount(), 5);
  EXPECT_EQ(cfg.GetValue("A"), "x");  // case of the key ignored
  EXPECT_EQ(cfg.GetbValue("d"), 1);   // "2"
  EXPECT_EQ(cfg.GetbValue("c"), 0);   // "abc"
  EXPECT_EQ(cfg.GetnValue("missing"), 0);
  cfg.SetValue("S", "E", "7", QString::fromStdString(ini.string()));
  EXPECT_EQ(cfg.GetValue("e"), "7");
  EXPECT_EQ(profile::Read(ini, "S", "e"), "7");
  cfg.SetValue("S", "zz", "9", QString::fromStdString(ini.string()));  // absent key: nothing written
  EXPECT_EQ(profile::Read(ini, "S", "zz", "none"), "none");

  // Loading again replaces what the first load held.
  std::ofstream(ini) << "[S]\na=y\nb=2\nc=3\nd=4\ne=5\n";
  cfg.Init();
  EXPECT_EQ(cfg.GetCount(), 5);
  EXPECT_EQ(cfg.GetValue("a"), "y");
}

TEST(NetHeader, HeaderOnlyPacketBytes) {
  QV_cNetHeader packet;
  packet.SetSize(0);
  packet.SetOpCode(7);
  ASSERT_EQ(packet.GetSize(), 32);
  const char* bytes = packet.GetBuff();
  char expected[32] = {};
  expected[4] = 7;
  EXPECT_EQ(std::memcmp(bytes, expected, 32), 0);
}

TEST(NetHeader, PayloadLayoutOpcodeMaskAndFreshBuffer) {
  QV_cNetHeader packet;
  packet.SetSize(8);
  packet.SetOpCode(0x12345);
  EXPECT_TRUE(packet.SetBuffer(QString("admin")));
  EXPECT_FALSE(packet.SetBuffer(QString("too-long-text")));  // refused, no overflow
  const unsigned char* b = reinterpret_cast<const unsigned char*>(packet.GetBuff());
  EXPECT_EQ(b[0], 8);
  EXPECT_EQ(b[4], 0x45);
  EXPECT_EQ(b[5], 0x23);
  EXPECT_STREQ(reinterpret_cast<const char*>(b + 32), "admin");

  packet.SetSize(32);  // a new packet starts with zeros
  const char* fresh = packet.GetBuff();
  for (int i = 32; i < 64; ++i) ASSERT_EQ(fresh[i], 0);
  EXPECT_EQ(packet.GetSize(), 64);
}

// No size that could overflow the packet arithmetic is ever taken.
TEST(NetHeader, SizesOutsideTheProtocolAreRefused) {
  for (int size : {-1, QV_cNetHeader::kMaxPayload + 1, std::numeric_limits<int>::max()}) {
    QV_cNetHeader packet;
    packet.SetSize(8);
    EXPECT_FALSE(packet.SetSize(size)) << size;
    EXPECT_EQ(packet.GetSize(), 0) << size;
    EXPECT_EQ(packet.GetBuff(), nullptr) << size;
    EXPECT_FALSE(packet.SetBuffer(QString("x"))) << size;
  }
  QV_cNetHeader largest;
  ASSERT_TRUE(largest.SetSize(QV_cNetHeader::kMaxPayload));
  EXPECT_EQ(largest.GetSize(), 32 + 12748);
  EXPECT_EQ(static_cast<unsigned char>(largest.GetBuff()[1]), 12748 >> 8);
}

TEST(DrawObject, InitialisesBlackAndReplacesOnePen) {
  QV_cDrawObject untouched;  // destroying it without InitObject is fine
  EXPECT_EQ(untouched.GetDefaultPen()->style(), Qt::NoPen);

  QV_cDrawObject draw;
  draw.InitObject();
  EXPECT_EQ(draw.GetColor_03(), 0u);
  EXPECT_EQ(draw.GetBkBrush()->color(), QColor(Qt::black));
  draw.SetSelPen(PS_DOT, 2, RGB(255, 0, 0));
  EXPECT_EQ(draw.GetSelPen()->style(), Qt::DotLine);
  EXPECT_EQ(draw.GetSelPen()->width(), 2);
  EXPECT_EQ(draw.GetSelPen()->color(), QColor(255, 0, 0));
  EXPECT_EQ(draw.GetDefaultPen()->style(), Qt::SolidLine);
  EXPECT_EQ(draw.GetDefaultPen()->color(), QColor(Qt::black));
  draw.SetBkBrush(0x00FF8000);  // 0x00BBGGRR: blue FF, green 80
  EXPECT_EQ(draw.GetBkBrush()->color(), QColor(0x00, 0x80, 0xFF));
}

}  // namespace
