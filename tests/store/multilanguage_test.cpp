// The translation service over a small language database made here, and a
// check of the database the build generates from tools/lang/texts.tsv.
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QWidget>
#include <atomic>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#include <vector>

#include "QV_cMultiLanguage.h"
#include "sql_database.h"

namespace fs = std::filesystem;

namespace {

// Points the program folder at dir for the lifetime of the object.
class ProgramFolderOverride {
 public:
  explicit ProgramFolderOverride(const fs::path& dir) { setenv("KARV_HOME", dir.c_str(), 1); }
  ~ProgramFolderOverride() { unsetenv("KARV_HOME"); }
};

class MultiLanguageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    root_ = dir_.path().toStdString();
    fs::create_directories(root_ / "db");
    auto db = SqlDatabase::CreateNew(root_ / "db/MultiLanguage.mdb");
    ASSERT_TRUE(db);
    // English 1033, German 1031; 1042 is listed without a column; 1036 is not listed.
    db->ExecScript(R"sql(
      CREATE TABLE Code (Code TEXT);
      INSERT INTO Code VALUES ('1033'), ('1031'), ('1042');
      CREATE TABLE Date_091028 (Code TEXT, "1033" TEXT, "1031" TEXT);
      INSERT INTO Date_091028 VALUES
        ('Disconnect', 'Disconnect', 'Trennen'),
        ('Cancel', 'Cancel', 'Abbrechen'),
        ('Cancel', 'Cancel', 'Zweite Zeile'),
        ('Colour', 'Color', 'Farbe'),
        ('Blank', 'Blank', ''),
        ('Missing', 'Missing', NULL);
    )sql");
  }

  QTemporaryDir dir_;
  fs::path root_;
};

struct Case {
  const char* text;
  const char* german;
  const char* english;
};

// Lookups in German (1031) and in English (1033) of the fixture's texts.
const Case kCases[] = {
    {"Disconnect", "Trennen", "Disconnect"},
    {"Cancel", "Abbrechen", "Cancel"},   // the first of two rows with the key wins
    {"Colour", "Farbe", "Color"},        // 1033 answers its own column, not the key
    {"Blank", "", "Blank"},              // an empty translation is returned as empty
    {"Missing", "", "Missing"},          // so is a NULL cell
    {"disconnect", "disconnect", "disconnect"},  // keys are case-sensitive
    {"Not in table", "Not in table", "Not in table"},
};

TEST_F(MultiLanguageTest, TranslatesFromTheLoadedLanguage) {
  ProgramFolderOverride home(root_);
  QV_cMultiLanguage service;
  EXPECT_EQ(QV_cMultiLanguage::GetTrans("Disconnect"), "Disconnect") << "nothing loaded yet";

  ASSERT_EQ(QV_cMultiLanguage::SetLanguage(1031), 1);
  EXPECT_EQ(QV_cMultiLanguage::GetLanguage(), 1031);
  for (const Case& c : kCases) EXPECT_EQ(QV_cMultiLanguage::GetTrans(c.text), c.german) << c.text;

  ASSERT_EQ(QV_cMultiLanguage::SetLanguage(1033), 1);
  for (const Case& c : kCases) EXPECT_EQ(QV_cMultiLanguage::GetTrans(c.text), c.english) << c.text;
}

TEST_F(MultiLanguageTest, LanguageWithoutTextsFallsBackToEnglish) {
  ProgramFolderOverride home(root_);
  QV_cMultiLanguage service;
  for (int language : {1036, 1042}) {  // not listed; listed but without a column
    ASSERT_EQ(QV_cMultiLanguage::SetLanguage(language), 1);
    EXPECT_EQ(QV_cMultiLanguage::GetLanguage(), 1033) << language;
    EXPECT_EQ(QV_cMultiLanguage::GetTrans("Colour"), "Color") << language;
  }
}

TEST_F(MultiLanguageTest, WithoutDatabaseTextsStayAsWritten) {
  ProgramFolderOverride home(root_ / "no such folder");
  QV_cMultiLanguage service;
  EXPECT_EQ(QV_cMultiLanguage::SetLanguage(1031), 1);
  EXPECT_EQ(QV_cMultiLanguage::GetTrans("Disconnect"), "Disconnect");
}

TEST_F(MultiLanguageTest, DoesNothingWithoutTheServiceObject) {
  ProgramFolderOverride home(root_);
  {
    QV_cMultiLanguage service;
    ASSERT_EQ(QV_cMultiLanguage::SetLanguage(1033), 1);
  }
  EXPECT_EQ(QV_cMultiLanguage::SetLanguage(1031), 0);
  EXPECT_EQ(QV_cMultiLanguage::GetLanguage(), 1033);
  EXPECT_EQ(QV_cMultiLanguage::GetTrans("Colour"), "Colour") << "texts freed with the object";
}

TEST_F(MultiLanguageTest, SubLanguageTranslatesTheItemWithThatId) {
  ProgramFolderOverride home(root_);
  QV_cMultiLanguage service;
  ASSERT_EQ(QV_cMultiLanguage::SetLanguage(1031), 1);

  QWidget dialog;
  auto* label = new QLabel("Disconnect", &dialog);
  label->setProperty("ctrlId", 3022);
  auto* box = new QGroupBox("Colour", &dialog);
  box->setProperty("ctrlId", 9006);
  auto* button = new QPushButton("Cancel", box);  // items inside a group box count too
  button->setProperty("ctrlId", 2);
  auto* untagged = new QLabel("Cancel", &dialog);

  for (int id : {3022, 9006, 2, 4711}) QV_cMultiLanguage::SubLanguage(&dialog, id);
  QV_cMultiLanguage::SubLanguage(nullptr, 2);

  EXPECT_EQ(label->text(), "Trennen");
  EXPECT_EQ(box->title(), "Farbe");
  EXPECT_EQ(button->text(), "Abbrechen");
  EXPECT_EQ(untagged->text(), "Cancel");
}

// Lookups from worker threads while the language is reloaded and while the
// service is switched off: every answer is a whole text of one state.
TEST_F(MultiLanguageTest, LookupsFromThreadsDuringReloadAndShutdown) {
  ProgramFolderOverride home(root_);
  auto service = std::make_unique<QV_cMultiLanguage>();
  ASSERT_EQ(QV_cMultiLanguage::SetLanguage(1031), 1);

  constexpr int kReaders = 4;
  std::atomic<bool> stop{false};
  std::atomic<int> started{0};
  std::atomic<int> wrong{0};
  std::vector<std::thread> readers;
  for (int t = 0; t < kReaders; ++t) {
    readers.emplace_back([&] {
      ++started;
      while (!stop) {
        const QString text = QV_cMultiLanguage::GetTrans("Disconnect");
        if (text != "Trennen" && text != "Disconnect") ++wrong;
      }
    });
  }
  while (started < kReaders) std::this_thread::yield();
  std::thread reloader([] {
    for (int i = 0; i < 40; ++i) QV_cMultiLanguage::SetLanguage(i % 2 ? 1033 : 1031);
  });
  reloader.join();
  service.reset();  // the destructor frees the texts while the readers go on
  stop = true;
  for (auto& r : readers) r.join();

  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(QV_cMultiLanguage::GetTrans("Disconnect"), "Disconnect");
}

// The database the build generates: both languages listed and every German
// text present, and the service reads it (escaped line breaks included).
TEST(GeneratedLanguageDatabase, HoldsEnglishAndCompleteGerman) {
  const fs::path program = KARV_PROGRAM_DIR;
  auto db = SqlDatabase::OpenExisting(program / "db/MultiLanguage.mdb", /*readOnly=*/true);
  ASSERT_TRUE(db);
  EXPECT_EQ(db->Query("SELECT Code FROM Code ORDER BY Code"), (SqlRows{{"1031"}, {"1033"}}));
  const SqlRows counts = db->Query(
      "SELECT count(*), sum(\"1033\" IS NULL OR \"1033\" = ''), sum(\"1031\" IS NULL OR \"1031\" = '') "
      "FROM Date_091028");
  ASSERT_EQ(counts.size(), 1u);
  EXPECT_GT(counts[0][0].toInt(), 300);
  EXPECT_EQ(counts[0][1], "0") << "empty English cells";
  EXPECT_EQ(counts[0][2], "0") << "empty German cells";

  ProgramFolderOverride home(program);
  QV_cMultiLanguage service;
  ASSERT_EQ(QV_cMultiLanguage::SetLanguage(1031), 1);
  EXPECT_EQ(QV_cMultiLanguage::GetTrans("Disconnect"), "Trennen");
  EXPECT_EQ(QV_cMultiLanguage::GetTrans(" Previous 6 month"), QString::fromUtf8(" Älter als 6 Monate"));
  EXPECT_TRUE(QV_cMultiLanguage::GetTrans("Open(&O)...\tCtrl+O").contains('\t'));
  EXPECT_TRUE(QV_cMultiLanguage::GetTrans(
                  "Event log will be deleted.\n\nDeleted data is impossible to recover.\n\nContinue?")
                  .startsWith("Das Ereignisprotokoll wird gelöscht.\n\n"));
}

}  // namespace
