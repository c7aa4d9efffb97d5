#include "QV_cCalender.h"

#include <algorithm>

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>
#include <QTextCharFormat>

#include "color_ref.h"

namespace {

constexpr COLORREF kBackground = RGB(81, 147, 255);
constexpr int kNewerSystem = 6;  // major versions above 5 get the larger calendar
const QSize kNewerSize{216, 158};
const QSize kOlderSize{158, 163};
constexpr int kBorder = 1;

}  // namespace

QV_cCalender::QV_cCalender(QWidget* parent) : QWidget(parent, Qt::Popup) {
  m_ctrlCalendar = new QCalendarWidget(this);
  m_ctrlCalendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
  m_ctrlCalendar->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);  // fits the narrow columns
  m_ctrlCalendar->setSelectedDate(QDate::currentDate());
  m_written = m_ctrlCalendar->selectedDate();
  // clicked comes for every click on a day, the day already chosen included;
  // activated for Enter and a double click.
  connect(m_ctrlCalendar, &QCalendarWidget::clicked, this, [this] { OnDayPicked(); });
  connect(m_ctrlCalendar, &QCalendarWidget::activated, this, [this] { OnDayPicked(); });
  connect(m_ctrlCalendar, &QCalendarWidget::currentPageChanged, this,
          [this](int year, int month) { OnMonthTurned(year, month); });
  SetVersion(kNewerSystem);
}

void QV_cCalender::SetShowEdit(QLineEdit* edit) {
  m_pShowEdit = edit;
  ShowEdit();
}

void QV_cCalender::SetVersion(int osMajor) {
  const QSize size = osMajor > 5 ? kNewerSize : kOlderSize;
  m_ctrlCalendar->setGeometry(QRect(QPoint(kBorder, kBorder), size));
  resize(size + QSize(2 * kBorder, 2 * kBorder));
  m_ctrlCalendar->show();
}

QDate QV_cCalender::GetCurSel() const { return m_ctrlCalendar->selectedDate(); }

void QV_cCalender::SetCurSel(const QDate& date) {
  {
    const QSignalBlocker byCode(m_ctrlCalendar);
    m_ctrlCalendar->setSelectedDate(date);
  }
  ShowEdit();  // the field and the selection stay the same date
}

void QV_cCalender::SetBold(std::uint32_t mask) {
  m_ctrlCalendar->setDateTextFormat(QDate(), QTextCharFormat());  // clears every day
  const QDate first(m_ctrlCalendar->yearShown(), m_ctrlCalendar->monthShown(), 1);
  QTextCharFormat bold;
  bold.setFontWeight(QFont::Bold);
  for (int day = 1; day <= first.daysInMonth(); ++day)
    if (mask & (std::uint32_t(1) << (day - 1))) m_ctrlCalendar->setDateTextFormat(first.addDays(day - 1), bold);
}

void QV_cCalender::ShowEdit() {
  const QDate date = GetCurSel();
  m_written = date;
  if (m_pShowEdit) m_pShowEdit->setText(QString::asprintf("%04d-%02d-%02d", date.year(), date.month(), date.day()));
}

void QV_cCalender::Pick() {
  ShowEdit();
  SetBold(0);  // the owner asks for the month's days again
  emit picked(m_written);
}

void QV_cCalender::OnDayPicked() {
  Pick();
  hide();
}

void QV_cCalender::OnMonthTurned(int year, int month) {
  const QDate selected = GetCurSel();
  // A click on a day of the next or previous month turns the page as well;
  // that day is picked by the click itself.
  if (selected.year() == year && selected.month() == month) return;
  const QDate first(year, month, 1);
  {
    const QSignalBlocker byCode(m_ctrlCalendar);
    m_ctrlCalendar->setSelectedDate(first.addDays(std::min(selected.day(), first.daysInMonth()) - 1));
  }
  Pick();
}

void QV_cCalender::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Escape:
      hide();
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      OnDayPicked();
      break;
    default:
      QWidget::keyPressEvent(event);
  }
}

void QV_cCalender::showEvent(QShowEvent*) { m_ctrlCalendar->setFocus(); }

void QV_cCalender::hideEvent(QHideEvent*) {
  // Hidden without a pick: the selection goes back to the date in the field,
  // so what the owner reads agrees with what the operator sees.
  if (GetCurSel() == m_written) return;
  const QSignalBlocker byCode(m_ctrlCalendar);
  m_ctrlCalendar->setSelectedDate(m_written);
}

void QV_cCalender::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), ToQColor(kBackground));
}
