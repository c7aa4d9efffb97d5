// The drop-down calendar driven through its real controls: picking a day,
// the same day again, turning the month, Esc, clicking elsewhere, bold days.
#include <QApplication>
#include <QCalendarWidget>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTextCharFormat>
#include <QToolButton>
#include <gtest/gtest.h>

#include "QV_cCalender.h"
#include "shots.h"
#include "wait_for.h"

namespace {

// Each test gets a shown 300x400 owner with a line edit at its top and a calendar bound to that
// edit; the calendar stays hidden until DropDown.
class CalendarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    owner.setGeometry(50, 50, 300, 400);
    edit = new QLineEdit(&owner);
    edit->setGeometry(10, 10, 120, 20);
    owner.show();
    calendar = new QV_cCalender(&owner);
    calendar->SetShowEdit(edit);
    calendar->SetVersion(6);
  }

  void DropDown() {
    // Just below the edit, whose bottom edge is at y 30, where a drop-down opens.
    calendar->move(owner.mapToGlobal(QPoint(10, 32)));
    calendar->show();
    // Showing may take an event round, so visibility is waited for rather than checked at once.
    ASSERT_TRUE(WaitFor([&] { return calendar->isVisible(); }));
  }
  // QCalendarWidget gives its day table this object name; the tests click and type into it.
  QTableView* View() const { return calendar->Calendar()->findChild<QTableView*>("qt_calendar_calendarview"); }
  // Centre of the cell of day d of the month on view.
  QPoint DayCell(int d) const {
    QTableView* view = View();
    const QAbstractItemModel* model = view->model();
    const int columns = model->columnCount();
    // Scans from row 1 for the cell reading 1, the month's first day; leading days of the month
    // before never read 1. Day d lies d - 1 cells on, e.g. with 7 columns and the 1st in cell 10,
    // day 20 is cell 29, row 4 column 1. An empty point comes back when no 1 is found.
    for (int cell = columns; cell < model->rowCount() * columns; ++cell) {  // row 0: day names
      if (model->index(cell / columns, cell % columns).data().toString() != "1") continue;
      const int target = cell + d - 1;
      return view->visualRect(model->index(target / columns, target % columns)).center();
    }
    return {};
  }
  void ClickDay(int d) { QTest::mouseClick(View()->viewport(), Qt::LeftButton, {}, DayCell(d)); }
  bool IsBold(const QDate& d) const { return calendar->Calendar()->dateTextFormat(d).fontWeight() == QFont::Bold; }

  // The edit and the calendar are children of owner, so they go with the fixture.
  QWidget owner;
  QLineEdit* edit = nullptr;
  QV_cCalender* calendar = nullptr;
};

// The field holds today's date before any setting; the spy starts after SetCurSel, and picking the
// same day a second time still emits picked.
TEST_F(CalendarTest, FieldShowsTheDateFromTheStartAndOnEveryPick) {
  EXPECT_EQ(edit->text(), QDate::currentDate().toString("yyyy-MM-dd"));
  calendar->SetCurSel(QDate(2024, 3, 5));  // by code: written, not a pick
  QSignalSpy picks(calendar, &QV_cCalender::picked);
  EXPECT_EQ(edit->text(), "2024-03-05");

  DropDown();
  ClickDay(20);
  EXPECT_FALSE(calendar->isVisible());
  EXPECT_EQ(edit->text(), "2024-03-20");
  EXPECT_EQ(calendar->GetCurSel(), QDate(2024, 3, 20));
  ASSERT_EQ(picks.count(), 1);
  EXPECT_EQ(picks.at(0).at(0).toDate(), QDate(2024, 3, 20));

  DropDown();
  ClickDay(20);  // the same day again: the owner repeats its day query
  EXPECT_FALSE(calendar->isVisible());
  EXPECT_EQ(picks.count(), 2);
  EXPECT_EQ(edit->text(), "2024-03-20");
}

// January 31 turned forward lands on February 29, 2024 being a leap year; the turn emits one
// picked while the pop-up stays open, and bits 0 and 2 (days 1 and 3) lose their bold.
TEST_F(CalendarTest, TurningTheMonthMovesTheDateAndClearsBoldDays) {
  calendar->SetCurSel(QDate(2024, 1, 31));
  calendar->SetBold(0b101);
  QSignalSpy picks(calendar, &QV_cCalender::picked);
  DropDown();
  QTest::mouseClick(calendar->Calendar()->findChild<QToolButton*>("qt_calendar_nextmonth"), Qt::LeftButton);
  EXPECT_TRUE(calendar->isVisible()) << "a month turn is no pick of a day";
  EXPECT_EQ(edit->text(), "2024-02-29") << "the last day of the shorter month";
  EXPECT_EQ(picks.count(), 1);
  EXPECT_FALSE(IsBold(QDate(2024, 1, 1)));
  EXPECT_FALSE(IsBold(QDate(2024, 1, 3)));
}

// Keys only move the highlight until Return; Esc and an outside click drop that move, so field and
// selection stay on the 10th and nothing is picked.
TEST_F(CalendarTest, EscAndClickingElsewhereHideWithoutChangingTheDate) {
  calendar->SetCurSel(QDate(2024, 5, 10));
  QSignalSpy picks(calendar, &QV_cCalender::picked);

  DropDown();
  QTest::keyClick(View(), Qt::Key_Right);  // moves the highlight to the 11th
  QTest::keyClick(View(), Qt::Key_Escape);
  EXPECT_FALSE(calendar->isVisible());
  EXPECT_EQ(edit->text(), "2024-05-10");
  EXPECT_EQ(calendar->GetCurSel(), QDate(2024, 5, 10)) << "the selection agrees with the field";

  DropDown();
  QTest::keyClick(View(), Qt::Key_Left);
  // Through the window system, as a real click outside the pop-up comes.
  QTest::mouseClick(owner.windowHandle(), Qt::LeftButton, {}, QPoint(250, 380));
  // The click arrives through the window system, so hiding is waited for.
  EXPECT_TRUE(WaitFor([&] { return !calendar->isVisible(); }));
  EXPECT_EQ(edit->text(), "2024-05-10");
  EXPECT_EQ(calendar->GetCurSel(), QDate(2024, 5, 10));
  EXPECT_EQ(picks.count(), 0);

  DropDown();
  QTest::keyClick(View(), Qt::Key_Right);
  QTest::keyClick(View(), Qt::Key_Return);  // Enter picks the highlighted day
  EXPECT_FALSE(calendar->isVisible());
  EXPECT_EQ(edit->text(), "2024-05-11");
  EXPECT_EQ(picks.count(), 1);
}

TEST_F(CalendarTest, BoldDaysMarkTheMonthOnView) {
  calendar->SetCurSel(QDate(2024, 2, 14));  // the view starts with January's last days
  // Bit n marks day n + 1 of the month on view: bits 0, 2, 28 and 30 mean days 1, 3, 29 and 31,
  // and February 2024 has only 29 days.
  calendar->SetBold((1u << 0) | (1u << 2) | (1u << 28) | (1u << 30));
  EXPECT_TRUE(IsBold(QDate(2024, 2, 1)));
  EXPECT_TRUE(IsBold(QDate(2024, 2, 3)));
  EXPECT_TRUE(IsBold(QDate(2024, 2, 29)));
  EXPECT_FALSE(IsBold(QDate(2024, 2, 2)));
  EXPECT_FALSE(IsBold(QDate(2024, 1, 31))) << "a leading day of the month before";
  EXPECT_FALSE(IsBold(QDate(2024, 3, 2))) << "bit 30 has no day in February";

  DropDown();
  // Keeps an image of the open pop-up with its bold days for inspection.
  SaveShot(calendar->grab().toImage(), "calendar_popup_bold_days");
  // Zero clears every bold day.
  calendar->SetBold(0);
  EXPECT_FALSE(IsBold(QDate(2024, 2, 1)));
}

}  // namespace
