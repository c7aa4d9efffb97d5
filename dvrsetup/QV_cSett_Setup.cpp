/*
 * Shows and edits the sensor titles and contact types, the alarm-output titles and types, and the
 * alarm dwell time held in a QV_cDvrInfo configuration. SortData reads both sections into a
 * SetupForm through setup_form::Read and fills the controls from it. Each user edit calls
 * CheckApply, which rebuilds both sections from the shown form and enables "Apply" only when
 * either differs from its held copy. OnApply rebuilds them the same way and sends them in order.
 * The number of sensor rows is the layout's channel count, and paintEvent draws the table and
 * labels around the controls.
 */
#include "QV_cSett_Setup.h"

#include <QPainter>
#include <algorithm>

#include "QV_cDvrInfo.h"
#include "color_ref.h"
#include "page_style.h"
#include "text_field.h"
#include "setting_lists.h"

using page_style::kRowStep;
using page_style::DrawTextAt;
using page_style::HLine;
using page_style::SelectQuietly;
using page_style::ShowQuietly;
using page_style::Tr;
using page_style::VLine;

namespace {

// The table is drawn 10 pixels in from the page's corner.
constexpr int kTableX = 10;
constexpr int kTableY = 10;

// Row r sits at y 83 + kRowStep * r. Titles of both sensors and outputs share the
// kSensorTitleChars length cap, while the validator gets the per-column room. The edit has no
// frame because the table lines drawn by paintEvent surround it.
QLineEdit* MakeTitle(QWidget* page, int x, int row, std::size_t room) {
  auto* edit = new QLineEdit(page);
  edit->setGeometry(x, 83 + kRowStep * row, 126, 17);
  edit->setMaxLength(dvrsetting::kSensorTitleChars);
  edit->setValidator(new RoomValidator(room, edit));
  edit->setFrame(false);
  return edit;
}

// The list starts 2 pixels above the title edit and is 2 pixels taller, so both end on the same
// line. Its index is -1 until SortData selects a type, so ShownForm reads -1 from any row never
// filled.
QComboBox* MakeType(QWidget* page, int x, int row) {
  auto* list = new QComboBox(page);
  list->setGeometry(x, 81 + kRowStep * row, 64, 19);
  list->addItems(setting_lists::ContactTexts());
  list->setCurrentIndex(-1);
  return list;
}

// A stored title longer than one may type is shown and sent back whole (the
// edit's length limit would cut it); otherwise typing stops at 12 characters.
void ShowStoredTitle(QLineEdit* edit, const QString& title) {
  // For example, a 15-character stored title raises the limit to 15, and an empty one restores
  // kSensorTitleChars.
  edit->setMaxLength(std::max(dvrsetting::kSensorTitleChars, int(title.size())));
  ShowQuietly(edit, title);
}

}  // namespace

// Controls go into m_Ring in the order they are added: the dwell list, then each row's sensor
// title and type, that row's output title and type where it has one, and finally OK and Cancel.
QV_cSett_Setup::QV_cSett_Setup(QWidget* parent) : SettingPage(parent), m_cbDwell(new QComboBox(this)) {
  for (const QString& text : setting_lists::DwellTexts()) m_cbDwell->addItem(page_style::Tr(text.toUtf8().constData()));
  m_cbDwell->setGeometry(460, 35, 90, 20);
  m_Ring.AddWnd(m_cbDwell);
  connect(m_cbDwell, &QComboBox::activated, this, [this] { CheckApply(); });
  // The output columns share the sensor rows, so row j holds sensor j and, for j below
  // kAlarmOutputs, output j.
  for (int i = 0; i < SetupForm::kMaxSensors; ++i) {
    m_edSensorTitle[std::size_t(i)] = MakeTitle(this, 102, i, dvrsetting::kSensorTitleRoom);
    m_cbSensorType[std::size_t(i)] = MakeType(this, 232, i);
    m_Ring.AddWnd(m_edSensorTitle[std::size_t(i)]);
    m_Ring.AddWnd(m_cbSensorType[std::size_t(i)]);
    if (i < dvrsetting::kAlarmOutputs) {
      m_edAlarmTitle[std::size_t(i)] = MakeTitle(this, 388, i, dvrsetting::kAlarmOutTitleRoom);
      m_cbAlarmType[std::size_t(i)] = MakeType(this, 518, i);
      m_Ring.AddWnd(m_edAlarmTitle[std::size_t(i)]);
      m_Ring.AddWnd(m_cbAlarmType[std::size_t(i)]);
    }
  }
  // textEdited and activated fire only on user action, not when SortData sets text or an index, so
  // filling the page does not itself re-enable "Apply".
  for (QLineEdit* edit : m_edSensorTitle) connect(edit, &QLineEdit::textEdited, this, [this] { CheckApply(); });
  for (QLineEdit* edit : m_edAlarmTitle) connect(edit, &QLineEdit::textEdited, this, [this] { CheckApply(); });
  for (QComboBox* list : m_cbSensorType) connect(list, &QComboBox::activated, this, [this] { CheckApply(); });
  for (QComboBox* list : m_cbAlarmType) connect(list, &QComboBox::activated, this, [this] { CheckApply(); });
  m_Ring.AddWnd(m_btnOK);
  m_Ring.AddWnd(m_btnCancel);
}

// With no configuration there is no layout, so this is 0 and SortData disables every sensor row.
int QV_cSett_Setup::SensorRows() const {
  const dvrsetting::Layout* layout = LayoutOf(m_pDvrInfo);
  return layout ? layout->channels : 0;
}

// "Apply" is disabled before anything is shown. With a null cfg the output titles, output types
// and dwell keep what they showed before.
void QV_cSett_Setup::SortData(QV_cDvrInfo* cfg) {
  m_pDvrInfo = cfg;
  EnableApply(false);
  const dvrsetting::Layout* layout = LayoutOf(cfg);
  const int rows = SensorRows();
  if (layout) {
    const SetupForm form = setup_form::Read(*layout, CopySection(cfg, dvrsetting::kAlarmInSection),
                                            CopySection(cfg, dvrsetting::kAlarmOutSection));
    for (int i = 0; i < rows; ++i) {
      ShowStoredTitle(SensorTitle(i), form.sensorTitle[std::size_t(i)]);
      SelectQuietly(SensorType(i), form.sensorType[std::size_t(i)]);
    }
    for (int j = 0; j < dvrsetting::kAlarmOutputs; ++j) {
      ShowStoredTitle(AlarmTitle(j), form.alarmTitle[std::size_t(j)]);
      SelectQuietly(AlarmType(j), form.alarmType[std::size_t(j)]);
    }
    SelectQuietly(m_cbDwell, form.dwell);
  }
  // Rows of sensors the DVR does not have: no title to edit, no type.
  for (int i = 0; i < SetupForm::kMaxSensors; ++i) {
    SensorTitle(i)->setEnabled(i < rows);
    SensorType(i)->setVisible(i < rows);
    // Clearing through ShowStoredTitle also resets the length limit a longer stored title may have
    // raised. With 8 channels, for example, every row from 8 up is disabled and blank.
    if (i >= rows) ShowStoredTitle(SensorTitle(i), QString());
  }
  update();
}

// Every sensor row is read, disabled ones included.
SetupForm QV_cSett_Setup::ShownForm() const {
  SetupForm form;
  for (int i = 0; i < SetupForm::kMaxSensors; ++i) {
    form.sensorTitle[std::size_t(i)] = SensorTitle(i)->text();
    form.sensorType[std::size_t(i)] = SensorType(i)->currentIndex();
  }
  for (int j = 0; j < dvrsetting::kAlarmOutputs; ++j) {
    form.alarmTitle[std::size_t(j)] = AlarmTitle(j)->text();
    form.alarmType[std::size_t(j)] = AlarmType(j)->currentIndex();
  }
  form.dwell = m_cbDwell->currentIndex();
  return form;
}

// With no layout "Apply" stays as it is. SortData has already disabled it.
void QV_cSett_Setup::CheckApply() {
  const dvrsetting::Layout* layout = LayoutOf(m_pDvrInfo);
  if (!layout) return;
  const SetupForm form = ShownForm();
  const SectionCopy sensors = CopySection(m_pDvrInfo, dvrsetting::kAlarmInSection);
  const SectionCopy alarms = CopySection(m_pDvrInfo, dvrsetting::kAlarmOutSection);
  EnableApply(setup_form::BuildSensors(*layout, sensors, form) != sensors ||
              setup_form::BuildAlarms(alarms, form) != alarms);
}

void QV_cSett_Setup::OnApply() {
  const dvrsetting::Layout* layout = LayoutOf(m_pDvrInfo);
  if (!layout) return;
  const SetupForm form = ShownForm();
  SectionCopy sensors = setup_form::BuildSensors(*layout, CopySection(m_pDvrInfo, dvrsetting::kAlarmInSection), form);
  SectionCopy alarms = setup_form::BuildAlarms(CopySection(m_pDvrInfo, dvrsetting::kAlarmOutSection), form);
  // The outputs go only after the sensors did; a section that did not go out keeps "Apply".
  if (SendSection(sensors, dvrsetting::kAlarmInSection) && SendSection(alarms, dvrsetting::kAlarmOutSection)) {
    EnableApply(false);
  }
}

// Drawing is shifted by (10, 10), but the controls' geometry is not. So the grid line drawn at x
// 90 lies at widget x 100, just left of the title edits at 102, and the line at 220 lies at 230,
// just left of the type lists at 232.
void QV_cSett_Setup::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.translate(kTableX, kTableY);
  const QColor black = ToQColor(page_style::kBlackText);
  const QColor grey = ToQColor(page_style::kGreyText);
  page_style::DrawChannelRows(p, m_pDvrInfo, SensorRows(), {15, 57, 52, 574});
  p.setPen(grey);
  // Pairs of adjacent lines give doubled borders at the top, bottom, left, middle and right of the
  // grid.
  HLine(p, 0, 574, 51);
  HLine(p, 0, 574, 52);
  HLine(p, 0, 575, 375);
  HLine(p, 0, 575, 376);
  for (int x : {0, 1, 90, 220, 286, 287, 376, 506, 573, 574}) VLine(p, x, 51, 375);
  p.setPen(black);
  DrawTextAt(p, 15, 5, Tr("Sensor"));
  DrawTextAt(p, 305, 5, Tr("Alarm"));
  DrawTextAt(p, 315, 30, Tr("Alarm Dwell time :"));
  DrawTextAt(p, 105, 57, Tr("Title"));
  DrawTextAt(p, 391, 57, Tr("Title"));
  DrawTextAt(p, 235, 57, Tr("Type"));
  DrawTextAt(p, 521, 57, Tr("Type"));
  // Five labels, one per row from 0, go in the column between the middle border and the output
  // title edits.
  const char* outputs[] = {"No. 1", "No. 2", "No. 3", "No. 4", "Beep"};
  for (int j = 0; j < 5; ++j) DrawTextAt(p, 302, 76 + kRowStep * j, Tr(outputs[j]));
  DrawTextAt(p, 391, 152, Tr("Beep"));
}
