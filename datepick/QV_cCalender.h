#pragma once
// The drop-down month calendar of the search page: a borderless pop-up that
// its owner places under a date field. It writes the chosen date into that
// field as "%04d-%02d-%02d" (when bound, and whenever the operator picks a
// day or turns the month) and hides itself on a pick, on Enter or Esc and
// when the operator clicks elsewhere. It can show days in bold (days that
// hold recordings).
//
// A month turn moves the selection to the same day of the new month (the
// last day when the month is shorter) and clears the bold days, since they
// belonged to the month before; the owner asks for the new month's days.
// User-interface thread only.
#include <QDate>
#include <QPointer>
#include <QWidget>
#include <cstdint>

class QCalendarWidget;
class QLineEdit;

class QV_cCalender : public QWidget {
  Q_OBJECT

 public:
  explicit QV_cCalender(QWidget* parent = nullptr);

  // The field that shows the chosen date; it gets the current date at once.
  void SetShowEdit(QLineEdit* edit);
  // Sizes the calendar for the system's major version: 216 x 158 pixels for
  // versions above 5 (the default), else 158 x 163.
  void SetVersion(int osMajor);
  // The chosen date (a date has no time of day).
  QDate GetCurSel() const;
  // Chooses a date by code: neither written into the field nor a pick.
  void SetCurSel(const QDate& date);
  // Bit i of mask shows day i + 1 of the month on view in bold; 0 clears.
  void SetBold(std::uint32_t mask);

  QCalendarWidget* Calendar() const { return m_ctrlCalendar; }

 signals:
  // The operator picked a day (the same day again included) or turned the
  // month; the field holds the new date. Never sent for a change by code.
  void picked(const QDate& date);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // Writes the chosen date into the field.
  void ShowEdit();
  // An operator's choice: written, bold days cleared, announced.
  void Pick();
  void OnDayPicked();
  void OnMonthTurned(int year, int month);

  QPointer<QLineEdit> m_pShowEdit;
  QCalendarWidget* m_ctrlCalendar = nullptr;
  QDate m_written;  // the date last written into the field
};
