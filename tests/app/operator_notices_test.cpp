// Notices piling up, as when a site's network drops and takes every DVR down
// at once: each box lies wholly on the screen, a step down and right of the
// one before, back at the screen's top left when the next step would leave
// it, and never over an open question. ctest runs this program on a screen
// of 1024 x 768 (tests/CMakeLists.txt); the main window fills it, as the
// program shows it maximised.
#include <QAbstractButton>
#include <QMessageBox>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#include "QV_cMenuButton.h"
#include "QV_cMenuView.h"
#include "frame_test_support.h"
#include "operator_notices.h"
#include "shots.h"

namespace {

using operator_notices::NoticePlace;

constexpr int kStep = 32;

TEST(NoticePlace, CascadesOnTheScreenAndPastTheQuestion) {
  const QRect screen(0, 0, 1024, 768);
  const QRect centred(QPoint(0, 0), QSize(340, 130));
  const QRect box = centred.translated(screen.center() - centred.center());
  const QRect question = QRect(QPoint(0, 0), QSize(220, 110)).translated(screen.center() - QPoint(110, 55));
  std::optional<QPoint> last;
  int wraps = 0;
  for (int n = 0; n < 40; ++n) {
    const QPoint at = NoticePlace(screen, box, last, {question});
    const QRect placed(at, box.size());
    SCOPED_TRACE(n);
    EXPECT_TRUE(screen.contains(placed));
    EXPECT_FALSE(placed.intersects(question));
    if (last && at != *last + QPoint(kStep, kStep)) {
      // Only a wrap, or a step on past the question, leaves the cascade.
      const bool nextLeaves = !screen.contains(QRect(*last + QPoint(kStep, kStep), box.size()));
      const bool nextOverQuestion = QRect(*last + QPoint(kStep, kStep), box.size()).intersects(question);
      EXPECT_TRUE(nextLeaves || nextOverQuestion) << at.x() << "," << at.y();
      wraps += nextLeaves ? 1 : 0;
    }
    last = at;
  }
  EXPECT_GE(wraps, 2);
}

TEST(NoticePlace, StaysOnTheScreenWhereNoPlaceIsFree) {
  const QRect screen(0, 0, 800, 600);
  struct Case {
    const char* what;
    QRect box;
    std::vector<QRect> questions;
    std::optional<QPoint> at;  // else anywhere on the screen
  };
  const Case cases[] = {
      {"a question over the whole screen", QRect(300, 250, 200, 100), {screen}, std::nullopt},
      {"a box larger than the screen", QRect(-100, -50, 1000, 700), {}, QPoint(0, 0)},
      {"a free place, where it stands", QRect(300, 250, 200, 100), {QRect(0, 0, 100, 100)}, QPoint(300, 250)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QPoint at = NoticePlace(screen, c.box, std::nullopt, c.questions);
    if (c.at)
      EXPECT_EQ(at, *c.at);
    else
      EXPECT_TRUE(screen.contains(QRect(at, c.box.size())));
  }
}

class NoticesTest : public FrameTest {};

// The operator asks to log out; while "Log out?" waits, twenty notices come.
TEST_F(NoticesTest, TwentyNoticesOverTheLogOutQuestionAllStayOnTheScreen) {
  operator_notices::Install();
  QV_cUserDB::SetConfirmHook(nullptr);  // the real question box
  const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  std::printf("screen %d x %d\n", screen.width(), screen.height());
  CMainFrame& frame = OpenFrame(screen.size());
  frame.move(screen.topLeft());

  QString questionText;
  std::vector<QRect> notices;
  QRect asked;
  bool answered = false;
  const auto noticeBoxes = [](const QWidget* question) {
    std::vector<QMessageBox*> boxes;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box != question) boxes.push_back(box);
    return boxes;
  };
  WhenModal([&](QWidget* modal) {
    auto* question = qobject_cast<QMessageBox*>(modal);
    if (question) {
      questionText = question->text();
      asked = question->frameGeometry();
      for (int n = 1; n <= 20; ++n)
        QV_cUserDB::ShowNotice(QString("DVR %1 disconnected.%2").arg(n).arg(n % 3 ? "" : "\nIts live windows closed."));
      WaitFor([&] { return noticeBoxes(question).size() >= 20; });
      std::vector<QMessageBox*> boxes = noticeBoxes(question);
      // In the order they came, which is how they stack.
      std::sort(boxes.begin(), boxes.end(), [](const QMessageBox* a, const QMessageBox* b) {
        return a->text().section(' ', 1, 1).toInt() < b->text().section(' ', 1, 1).toInt();
      });
      QImage shot = frame.grab().toImage();
      QPainter painter(&shot);
      painter.drawPixmap(asked.topLeft(), question->grab());
      for (QMessageBox* box : boxes) {
        notices.push_back(box->frameGeometry());
        painter.drawPixmap(box->frameGeometry().topLeft(), box->grab());
      }
      SaveShot(shot, "twenty_notices_over_the_log_out_question");
      for (QMessageBox* box : noticeBoxes(question)) box->button(QMessageBox::Ok)->click();
      question->button(QMessageBox::Cancel)->click();
    }
    answered = true;
  });
  QTest::mouseClick(frame.GetMenuView()->Button(QV_cMenuView::kSession), Qt::LeftButton, {}, {20, 20});
  ASSERT_TRUE(WaitFor([&] { return answered; })) << "no question";
  ASSERT_EQ(questionText, "Log out?");
  ASSERT_EQ(notices.size(), 20u);
  for (const QRect& at : notices) {
    EXPECT_TRUE(screen.contains(at)) << at.x() << "," << at.y() << " " << at.width() << "x" << at.height();
    EXPECT_FALSE(at.intersects(asked)) << at.x() << "," << at.y();
  }
  EXPECT_TRUE(WaitFor([] { return !operator_notices::AnyOpen(); }));
}

}  // namespace
