// The conversion dialogs: where the target goes, the "Info" folder choice,
// a conversion that closes by itself and says where its file is, Cancel in
// the middle (workers joined before the dialog goes), the program closing
// in the middle (nothing left, told at the next start), a failure or a
// damaged recording shown to the operator, and a choice cancelled before
// anything is written.
#include "convert/QV_cConvert.h"
#include "convert/QV_cSaveInfo.h"
#include "convert/conversion_paths.h"
#include "convert_test_support.h"
#include "file_size_limit.h"
#include "ui_thread.h"

#include <QProgressBar>
#include <QTimer>
#include <atomic>
#include <functional>
#include <memory>
#include <chrono>
#include <thread>

using namespace convert_test;

namespace {

TEST(ConvertPaths, TargetFollowsTheSourceName) {
  EXPECT_EQ(convert::DefaultTarget("/rec/Live_20260101_1400/cam [CH 1]_Live.264"),
            "/rec/Live_20260101_1400/cam [CH 1]_Live.avi");
  EXPECT_EQ(convert::DefaultTarget("/rec/x.264"), "/rec/x.avi");
  EXPECT_EQ(convert::DefaultTarget("/rec/x.avi"), "/rec/x.avi.avi");  // never the source itself
  EXPECT_EQ(convert::TargetInFolder("/out", "x.264"), "/out/x.avi");
  EXPECT_EQ(convert::TargetInFolder("/", "x.264"), "/x.avi");
}

class StubSaveInfo : public QV_cSaveInfo {
 public:
  QString folder;

 protected:
  QString ChooseFolder() override { return folder; }
};

TEST(ConvertSaveInfo, ChosenFolderChangesTheCallersTargetAtOnce) {
  QString source = "/rec/x.264";
  QString target = "/rec/x.avi";
  StubSaveInfo info;
  info.SetPaths(&source, &target, "x.264");
  EXPECT_EQ(info.SourceText(), source);
  EXPECT_EQ(info.TargetText(), "/rec/x.avi");

  info.OnSelectFolder();  // browser cancelled
  EXPECT_EQ(target, "/rec/x.avi");
  info.folder = "/out";
  info.OnSelectFolder();
  EXPECT_EQ(target, "/out/x.avi");
  EXPECT_EQ(info.TargetText(), "/out/x.avi");
}

class StubConvert : public QV_cConvert {
 public:
  using QV_cConvert::QV_cConvert;
  QString source;
  bool acceptTarget = true;
  QString offeredTarget;
  QStringList errors;
  QStringList warnings;
  QStringList dones;
  std::atomic<bool> stopping{false};

 protected:
  QString ChooseSource() override { return source; }
  bool ChooseTarget(QString&, QString& target) override {
    offeredTarget = target;
    return acceptTarget;
  }
  void ShowError(const QString& text) override { errors << text; }
  void ShowWarning(const QString& text) override { warnings << text; }
  void ShowDone(const QString& text) override { dones << text; }
};

using ConvertDialog = ConvertTest;

TEST_F(ConvertDialog, ConvertsNextToTheSourceAndClosesByItself) {
  const auto rec = Make("x.264", {.frames = 45});
  StubConvert dialog;
  dialog.source = QString::fromStdString(rec.file.string());
  EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
  EXPECT_EQ(dialog.offeredTarget.toStdString(), Path("x.avi").string());
  EXPECT_EQ(dialog.GetResult().outcome, convert::Outcome::kDone);
  EXPECT_EQ(dialog.GetProgress()->maximum(), 45);
  EXPECT_EQ(dialog.GetProgress()->value(), 45);
  EXPECT_EQ(dialog.PercentText(), "  100 %");  // " % 2d %%"
  EXPECT_TRUE(dialog.errors.isEmpty());
  EXPECT_EQ(dialog.dones, QStringList{QString("Converted 45 frames into \"%1\".").arg(Path("x.avi").c_str())});
  EXPECT_EQ(ReadAvi(Path("x.avi")).video.data.size(), 45u);
  EXPECT_FALSE(fs::exists(convert::WorkFile(Path("x.avi"))));
}

// The write worker is held at its first progress until stop() (on the
// user-interface thread) is under way, so the conversion cannot reach its
// end first on a busy machine.
void StopAtFirstProgress(StubConvert& dialog, std::function<void()> stop) {
  auto asked = std::make_shared<std::atomic<bool>>(false);
  QObject::connect(
      &dialog, &QV_cConvert::progressed, &dialog,
      [&dialog, asked, stop] {
        if (asked->exchange(true)) return;
        PostToUiThread([&dialog, stop] {
          dialog.stopping = true;
          stop();
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!dialog.stopping && std::chrono::steady_clock::now() < deadline) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
      },
      Qt::DirectConnection);
}

TEST_F(ConvertDialog, CancelStopsAndJoinsTheWorkersAndKeepsTheFramesWritten) {
  const auto rec = Make("long.264", {.frames = 20000, .audioEvery = 0, .keepPayloads = false});
  StubConvert dialog;
  dialog.source = QString::fromStdString(rec.file.string());
  StopAtFirstProgress(dialog, [&] { dialog.reject(); });
  EXPECT_EQ(dialog.DoModal(), QDialog::Rejected);
  EXPECT_FALSE(dialog.IsConverting());
  const convert::Result& result = dialog.GetResult();
  EXPECT_EQ(result.outcome, convert::Outcome::kCancelled);
  EXPECT_LT(result.frames, 20000);
  EXPECT_EQ(ReadAvi(Path("long.avi")).video.data.size(), std::size_t(result.frames));
  EXPECT_FALSE(fs::exists(convert::WorkFile(Path("long.avi"))));
}

// The program closes in the middle (a signal, the display going): nothing
// of the conversion is left, and the next start of the player tells the
// operator, once. A target of an earlier conversion stays as it was.
TEST_F(ConvertDialog, TheProgramsCloseLeavesNothingAndTheNextStartTells) {
  const auto rec = Make("long.264", {.frames = 20000, .audioEvery = 0, .keepPayloads = false});
  const fs::path target = Path("long.avi");
  WriteBytes(target, {'o', 'l', 'd'});
  const fs::path notes = Path("notes");
  convert::Options options;
  options.notesFolder = notes;
  StubConvert dialog(nullptr, options);
  dialog.source = QString::fromStdString(rec.file.string());
  StopAtFirstProgress(dialog, [&] { dialog.Abandon(); });
  EXPECT_EQ(dialog.DoModal(), QDialog::Rejected);
  EXPECT_EQ(dialog.GetResult().outcome, convert::Outcome::kAbandoned);
  EXPECT_EQ(avi_test::ReadFile(target.string()), Bytes({'o', 'l', 'd'}));
  EXPECT_FALSE(fs::exists(convert::WorkFile(target)));
  EXPECT_TRUE(dialog.dones.isEmpty() && dialog.errors.isEmpty());

  EXPECT_EQ(QV_cConvert::UnfinishedText(convert::CollectUnfinished(notes)),
            QString("The conversion of \"%1\" into \"%2\" did not finish: the program ended while it ran. Its "
                    "unfinished file was removed; convert the recording again.")
                .arg(rec.file.c_str(), target.c_str()));
  EXPECT_TRUE(convert::CollectUnfinished(notes).empty());
}

// What the next start finds of a conversion killed in the middle (its note
// and its unfinished file), beside one that still runs in another player.
TEST_F(ConvertDialog, TheNextStartRemovesWhatAKilledConversionLeft) {
  const fs::path notes = Path("notes");
  const fs::path killed = Path("killed.avi"), running = Path("running.avi");
  WriteBytes(convert::WorkFile(killed), Bytes(4096));
  WriteBytes(convert::WorkFile(running), Bytes(4096));
  convert::ConversionNote killedNote(notes, Path("killed.264"), killed);
  killedNote.Keep();  // its process is gone, and its lock with it
  convert::ConversionNote runningNote(notes, Path("running.264"), running);
  ASSERT_TRUE(runningNote.Written());

  const std::vector<convert::Unfinished> found = convert::CollectUnfinished(notes);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].source, Path("killed.264"));
  EXPECT_EQ(found[0].target, killed);
  EXPECT_FALSE(fs::exists(convert::WorkFile(killed)));
  EXPECT_TRUE(fs::exists(convert::WorkFile(running)));
  EXPECT_TRUE(convert::CollectUnfinished(notes).empty());
}

// Cancel or Escape while the finished bar is shown must not turn a written
// AVI into a cancelled conversion.
TEST_F(ConvertDialog, CancelAfterTheEndStillAccepts) {
  const auto rec = Make("done.264", {.frames = 10});
  StubConvert dialog;
  dialog.source = QString::fromStdString(rec.file.string());
  QObject::connect(&dialog, &QV_cConvert::conversionEnded, &dialog,
                   [&] { QTimer::singleShot(0, &dialog, [&] { dialog.reject(); }); }, Qt::QueuedConnection);
  EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
  EXPECT_EQ(dialog.GetResult().outcome, convert::Outcome::kDone);
  EXPECT_EQ(ReadAvi(Path("done.avi")).video.data.size(), 10u);
}

TEST_F(ConvertDialog, FailureIsShownAndLeavesNoTarget) {
  const auto rec = Make("big.264", {.stream = "d1_ntsc.264", .frames = 300, .resolution = 0});
  StubConvert dialog;
  dialog.source = QString::fromStdString(rec.file.string());
  const QString target = QString::fromStdString(Path("big.avi").string());
  {
    FileSizeLimit limit(128 * 1024);  // the disk fills up in the middle of the AVI
    ASSERT_TRUE(limit.Applied());
    EXPECT_EQ(dialog.DoModal(), QDialog::Rejected);
  }
  ASSERT_EQ(dialog.errors.size(), 1);
  EXPECT_TRUE(dialog.errors[0].contains(target)) << dialog.errors[0].toStdString();
  EXPECT_EQ(dialog.GetResult().outcome, convert::Outcome::kFailed);
  EXPECT_FALSE(fs::exists(Path("big.avi")));
  EXPECT_FALSE(fs::exists(convert::WorkFile(Path("big.avi"))));
}

TEST_F(ConvertDialog, SourceWithoutAFrameIsShownAsAnError) {
  const fs::path source = Path("empty.264");
  WriteBytes(source, {});
  StubConvert dialog;
  dialog.source = QString::fromStdString(source.string());
  EXPECT_EQ(dialog.DoModal(), QDialog::Rejected);
  ASSERT_EQ(dialog.errors.size(), 1);
  EXPECT_TRUE(dialog.errors[0].contains(dialog.source)) << dialog.errors[0].toStdString();
  EXPECT_TRUE(dialog.errors[0].contains("no frame was found")) << dialog.errors[0].toStdString();
  EXPECT_TRUE(dialog.warnings.isEmpty());
  EXPECT_FALSE(fs::exists(Path("empty.avi")));
}

// A frame header destroyed in the middle: the frames before it are kept and
// the operator is told what was left out.
TEST_F(ConvertDialog, DamageInTheMiddleIsShownAsAWarningAndTheAviKept) {
  const auto rec = Make("damaged.264", {.frames = 35});
  Bytes bytes = avi_test::ReadFile(rec.file.string());
  const std::uint64_t damage = rec.frameEnd[4];
  std::fill_n(bytes.begin() + std::ptrdiff_t(damage), 4, 0);
  WriteBytes(rec.file, bytes);
  StubConvert dialog;
  dialog.source = QString::fromStdString(rec.file.string());
  EXPECT_EQ(dialog.DoModal(), QDialog::Accepted);
  EXPECT_TRUE(dialog.errors.isEmpty());
  ASSERT_EQ(dialog.warnings.size(), 1);
  EXPECT_EQ(dialog.warnings[0], QString("Converted 5 frames into \"%1\"; the recording is damaged at byte %2 and "
                                        "the remaining %3 bytes were not converted.")
                                    .arg(Path("damaged.avi").c_str())
                                    .arg(damage)
                                    .arg(bytes.size() - damage));
  EXPECT_TRUE(dialog.dones.isEmpty());
  EXPECT_EQ(ReadAvi(Path("damaged.avi")).video.data.size(), 5u);
}

TEST_F(ConvertDialog, CancelledChoiceWritesNothing) {
  const auto rec = Make("y.264", {.frames = 5});
  StubConvert noSource;
  EXPECT_EQ(noSource.DoModal(), QDialog::Rejected);
  StubConvert noTarget;
  noTarget.source = QString::fromStdString(rec.file.string());
  noTarget.acceptTarget = false;
  EXPECT_EQ(noTarget.DoModal(), QDialog::Rejected);
  EXPECT_FALSE(noTarget.IsConverting());
  EXPECT_FALSE(fs::exists(Path("y.avi")));
}

}  // namespace
