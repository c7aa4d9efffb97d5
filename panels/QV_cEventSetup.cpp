/*
 * Builds the alarm settings page by hand and keeps each control's id in a "ctrlId" property, which
 * Item searches when translating, checking rights and laying out. OnInitDialog creates the
 * controls, so it has to run before Init, Apply, Cancel or Test, because these use the control
 * pointers directly. The message handlers instead treat a null m_pMotion or m_pSoundOn as a page
 * that is not built yet. Settings go from the profile file through LoadSettings into
 * ReloadControls, and come back through WriteSettings on Apply. The test timer and the alarm beeps
 * both play whatever sound the list has selected.
 */
#include "QV_cEventSetup.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>

#include "QV_cMultiLanguage.h"
#include "QV_cUserDB.h"
#include "QV_cUserInfo.h"
#include "QV_cUtil.h"
#include "color_ref.h"
#include "event_log_pruning.h"
#include "message_beep.h"
#include "operator_rights.h"
#include "profile_file.h"
#include "qv_messages.h"

namespace {

// Both colours are COLORREF values that ToQColor converts for Qt.
constexpr COLORREF kSetupBackground = 0xFDFBFC;
constexpr COLORREF kSetupSeparator = 0x99A8AC;
constexpr int kKeys = 7;
// R001 motion, R002 video loss, R003 sensor, R004 control, R005 sound on,
// R006 sound, R007 present (its value is not read; a new file gets "1").
QString Key(int n) { return QString::asprintf("R%03d", n); }

// The sound list in order: its text and the beep it plays.
struct SoundItem {
  // The key that is translated for the list entry.
  const char* text;
  UINT type;
};
// A saved sound setting is an index into this table, so reordering the entries changes which beep
// an existing file selects.
constexpr SoundItem kSounds[] = {{"System Asterisk", kBeepAsterisk},
                                 {"System Exclamation", kBeepExclamation},
                                 {"System Hand", kBeepHand},
                                 {"System Default", kBeepDefault}};

template <typename W>
W* Place(QWidget* parent, int id, const char* text, int x, int y, int w, int h) {
  auto* widget = new W(QString::fromUtf8(text), parent);
  // Item finds a control only through this property, so every control that is translated, gated or
  // moved needs it.
  widget->setProperty("ctrlId", id);
  widget->setGeometry(x, y, w, h);
  return widget;
}

}  // namespace

QV_cEventSetup::QV_cEventSetup(QWidget* parent) : QWidget(parent) {
  m_testTimer.setInterval(kTestBeepMs);
  // The beeps' spacing is heard: a coarse timer may move each tick by 5 %.
  m_testTimer.setTimerType(Qt::PreciseTimer);
  // The id 0 here is the only id that OnTimer acts on.
  QObject::connect(&m_testTimer, &QTimer::timeout, this, [this] { OnTimer(0); });
}

QV_cEventSetup::~QV_cEventSetup() { Delete(); }

void QV_cEventSetup::OnInitDialog() {
  QV_cRegedit::OnInitDialog();
  // OnTest prepares the beeper again before each test run.
  MessageBeeper().Prepare();  // the sounds are loaded now, not at the first alarm
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, ToQColor(kSetupBackground));
  setPalette(palette);
  setAutoFillBackground(true);
  BuildControls();
  // The sound list (3039) is not in this set, because its entries are translated one by one below.
  for (int id : {3034, 3035, 3036, 3025, 3026, 3027, 3028, 3029, 3030, 3031, 3032, 3024, 3033, 3037, 3041, 3038, 3040}) {
    SubLanguage(this, id);
  }
  for (const SoundItem& sound : kSounds) m_pSound->addItem(QV_cMultiLanguage::GetTrans(sound.text));
  // Nothing is selected until Init loads the file; BeepType maps the resulting index -1 to the
  // default beep.
  m_pSound->setCurrentIndex(-1);
  FollowRights();
}

void QV_cEventSetup::BuildControls() {
  Place<QLabel>(this, 3034, "Event Setting", 20, 34, 105, 16);
  Place<QLabel>(this, 3035, "Event Setup", 40, 60, 200, 16);
  m_pMotion = Place<QCheckBox>(this, kMotion, " Motion detection", 60, 88, 150, 20);
  m_pVideoLoss = Place<QCheckBox>(this, kVideoLoss, " Video loss", 220, 88, 130, 20);
  m_pSensor = Place<QCheckBox>(this, kSensor, " Sensor", 360, 88, 110, 20);
  m_pControl = Place<QCheckBox>(this, kControl, " Control", 480, 88, 110, 20);
  m_pControl->setEnabled(false);  // shown; never raises an alarm

  Place<QLabel>(this, 3036, "Delete Event log", 20, 168, 145, 16);
  // The group makes the four deletion choices mutually exclusive; "Nothing" starts checked.
  auto* group = new QButtonGroup(this);
  const char* previous[] = {" Previous 6 month", " Previous 3 month", " Previous 1 month"};
  for (int i = 0; i < 3; ++i) {
    // The ids run kPrevious6, kPrevious3, kPrevious1 (3029 to 3031), at x = 60, 210 and 360.
    m_pPrevious[i] = Place<QRadioButton>(this, kPrevious6 + i, previous[i], 60 + 150 * i, 200, 145, 20);
    group->addButton(m_pPrevious[i]);
  }
  m_pNothing = Place<QRadioButton>(this, kNothing, " Nothing", 510, 200, 120, 20);
  m_pNothing->setChecked(true);
  group->addButton(m_pNothing);

  Place<QLabel>(this, 3037, "Alarm sound", 20, 303, 105, 16);
  m_pSoundOn = Place<QCheckBox>(this, kSoundOn, " On / Off", 60, 334, 120, 20);
  Place<QLabel>(this, 3041, "Sounds", 200, 336, 60, 16);
  m_pSound = new QComboBox(this);
  m_pSound->setProperty("ctrlId", int(kSound));
  m_pSound->setGeometry(265, 331, 190, 26);
  m_pTest = Place<QPushButton>(this, kTest, "Test", 470, 331, 80, 26);

  auto* apply = Place<QPushButton>(this, kApply, "Apply", 0, 0, 90, 26);
  auto* cancel = Place<QPushButton>(this, kCancel, "Cancel", 0, 0, 90, 26);
  // None of these buttons becomes an automatic default button for Enter to press.
  for (QPushButton* button : {m_pTest, apply, cancel}) button->setAutoDefault(false);
  QObject::connect(apply, &QPushButton::clicked, this, [this] { OnApply(); });
  QObject::connect(cancel, &QPushButton::clicked, this, [this] { OnCancel(); });
  QObject::connect(m_pTest, &QPushButton::clicked, this, [this] { OnTest(); });
  // Apply and Cancel were created at (0, 0); this call moves them to the corner before the first
  // real resize.
  resizeEvent(nullptr);
}

// Searches every descendant in turn and returns the first match, or null. A widget without the
// property reads as 0, which matches none of the ids.
QWidget* QV_cEventSetup::Item(int id) const {
  for (QWidget* child : findChildren<QWidget*>()) {
    if (child->property("ctrlId").toInt() == id) return child;
  }
  return nullptr;
}

QString QV_cEventSetup::SettingsFile() { return QV_cUtil::GetCurrPath(1) + "CFG/Eventlist.inf"; }

UINT QV_cEventSetup::BeepType(int sound) {
  return sound >= 0 && sound < int(std::size(kSounds)) ? kSounds[sound].type : kBeepDefault;
}

// ---- the settings file -------------------------------------------------------

bool QV_cEventSetup::LoadSettings() {
  // The keys are R001 to R007; LoadKeys reports failure unless all of them are present.
  QStringList keys;
  for (int n = 1; n <= kKeys; ++n) keys << Key(n);
  return LoadKeys(SettingsFile(), kSection, keys);
}

void QV_cEventSetup::Init() {
  // When a key is missing, the controls keep their current state.
  if (LoadSettings()) ReloadControls();
}

bool QV_cEventSetup::WriteSettings() {
  const QString file = SettingsFile();
  std::error_code ec;
  // Uses the error_code overload, so a missing folder that cannot be created does not throw.
  std::filesystem::create_directories(std::filesystem::path(file.toStdString()).parent_path(), ec);
  // Booleans become 0 or 1, and an empty sound selection is written as -1.
  const int values[] = {m_pMotion->isChecked(), m_pVideoLoss->isChecked(), m_pSensor->isChecked(),
                        m_pControl->isChecked(), m_pSoundOn->isChecked(), m_pSound->currentIndex()};
  bool written = true;
  for (int n = 1; n <= 6; ++n) {
    // The write comes first in the expression, so a failed key does not short-circuit the
    // remaining writes.
    written = profile::Write(file.toStdString(), kSection, Key(n), QString::number(values[n - 1])) && written;
  }
  // R007 only has to be there; a value already stored stays.
  if (profile::Read(file.toStdString(), kSection, Key(7)).isEmpty()) {
    written = profile::Write(file.toStdString(), kSection, Key(7), "1") && written;
  }
  // Reloads the keys that were just written, so a later Cancel returns to them.
  LoadSettings();
  return written;
}

void QV_cEventSetup::ReloadControls() {
  // Resets the deletion choice; a saved file never holds one.
  m_pNothing->setChecked(true);
  QCheckBox* boxes[] = {m_pMotion, m_pVideoLoss, m_pSensor, m_pControl};
  // Each key maps to a checkbox in order: R001 motion, R002 video loss, R003 sensor, R004 control.
  for (int n = 1; n <= 4; ++n) boxes[n - 1]->setChecked(GetnValue(Key(n)) != 0);
  if (QWidget* manager = parentWidget()) manager->window()->hide();
  m_pSoundOn->setChecked(GetnValue(Key(5)) != 0);
  const int sound = GetnValue(Key(6));
  // An index outside the list selects nothing; nothing selected plays the default sound.
  m_pSound->setCurrentIndex(sound >= 0 && sound < m_pSound->count() ? sound : -1);
  // Only the list follows rights here; Test stays available to every operator.
  m_pSound->setEnabled(MayChange());
  m_pTest->setEnabled(true);
}

// ---- who may change the settings -----------------------------------------------------

// The settings and the event log are every operator's: only an administrator
// changes them. Others see the page as it is and may still try the sound.
bool QV_cEventSetup::MayChange() { return QV_cUserDB::GetPermision() == 0; }

void QV_cEventSetup::FollowRights() {
  const bool may = MayChange();
  const QString why =
      may ? QString() : QV_cMultiLanguage::GetTrans("Only an administrator can change the alarm settings.");
  for (int id :
       {kMotion, kVideoLoss, kSensor, kPrevious6, kPrevious3, kPrevious1, kNothing, kSoundOn, kSound, kApply}) {
    QWidget* control = Item(id);
    // For an administrator the tooltip is empty, which clears any earlier reason.
    control->setToolTip(why);
    // The sound list is off while the test beeps run; they turn it back on.
    if (id != kSound || !m_testTimer.isActive()) control->setEnabled(may);
  }
}

// ---- Apply, Cancel, deleting old events -----------------------------------------

int QV_cEventSetup::DeleteMonths() const {
  // The checks run in order, so the last checked button wins; the button group allows only one.
  int months = 0;
  if (m_pNothing->isChecked()) months = 0;
  if (m_pPrevious[0]->isChecked()) months = 6;
  if (m_pPrevious[1]->isChecked()) months = 3;
  if (m_pPrevious[2]->isChecked()) months = 1;
  return months;
}

void QV_cEventSetup::OnApply() {
  // Rights are checked here as well as through the disabled controls, because the log-on may
  // change while the page is open.
  if (!RequireAdministrator()) return;
  // Read before WriteSettings, which does not touch the radio buttons.
  const int months = DeleteMonths();
  if (!WriteSettings()) QV_cUserDB::ShowNotice(QV_cMultiLanguage::GetTrans("The alarm settings could not be saved."));
  // If the deletion is refused, the radio choice remains so the operator can try again.
  if (DeleteOldEvents(months) == 1) ReloadControls();
}

void QV_cEventSetup::OnCancel() { ReloadControls(); }

int QV_cEventSetup::DeleteOldEvents(int months) {
  // Zero months means nothing to delete, which counts as done.
  if (months == 0) return 1;
  if (!RequireAdministrator()) return 0;
  const QString caption = QV_cMultiLanguage::GetTrans("Delete Eventlog");
  const QString text = QV_cMultiLanguage::GetTrans(
      "Event log will be deleted.\n\nDeleted data is impossible to recover.\n\nContinue?");
  // Declining the confirmation leaves the log untouched and returns 0.
  if (!QV_cUserDB::AskConfirm(caption, text)) return 0;
  DeleteEventsBefore(PruneCutoff(std::time(nullptr), months));
  return 1;
}

// ---- beeps ------------------------------------------------------------------------

void QV_cEventSetup::Beep() { MessageBeeper().MessageBeep(BeepType(m_pSound->currentIndex())); }

// Starting again resets the counter, but the disabled Test button already prevents an overlapping
// run.
void QV_cEventSetup::OnTest() {
  MessageBeeper().Prepare();
  m_nTestBeep = 0;
  m_testTimer.start();
  m_pSound->setEnabled(false);
  m_pTest->setEnabled(false);
}

void QV_cEventSetup::OnTimer(int id) {
  if (id != 0) return;
  // Example: after Test, the ticks raise the count to 1, 2 and 3. The third tick stops the timer
  // and re-enables the controls, then still beeps, so there are three beeps 600 ms apart.
  if (++m_nTestBeep >= kTestBeeps) {
    m_nTestBeep = 0;
    m_testTimer.stop();
    m_pSound->setEnabled(MayChange());
    m_pTest->setEnabled(true);
  }
  Beep();
}

// ---- bus -----------------------------------------------------------------------------

LRESULT QV_cEventSetup::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case UM_REPORT_CHANGED:
      // Both parameters must be non-zero before either is dereferenced.
      if (wParam && lParam) return OnReportChanged(FromParam<QV_cUserInfo>(wParam), *FromParam<QV_sReportChange>(lParam));
      return 0;
    case UM_ALARM_BEEP:
      // Beeps with the sound currently selected, even if it has not been applied.
      if (m_pSoundOn && m_pSoundOn->isChecked()) Beep();
      return 0;
    case UM_LOGON_CHANGED:
      // m_pMotion stands for "the page is built", because FollowRights dereferences every gated
      // control.
      if (m_pMotion) FollowRights();
      return 0;
    default: return 0;
  }
}

QV_sAlarmKinds QV_cEventSetup::EnabledKinds() const {
  // Control is never passed on, so only sensor, motion and video loss can raise an alarm.
  return {m_pSensor->isChecked(), m_pMotion->isChecked(), m_pVideoLoss->isChecked()};
}

LRESULT QV_cEventSetup::OnReportChanged(QV_cUserInfo* site, const QV_sReportChange& change) {
  if (!change.report || !m_pMotion) return 0;
  const QV_SDVR_REPORT& report = *change.report;
  // The same channel limit bounds the decision and the channel mask that is stored.
  const int channels = site->GetLimitCh();
  const auto alarm = DecideAlarm(report, change.previous, EnabledKinds(), channels);
  if (!alarm) return 0;
  QString text = AlarmText(site->m_strName, alarm->channel);
  QVMessage(UM_ALARM_NOTICE, WPARAM(alarm->code), AsLParam(&text));
  // The slot keeps the first alarm until the alarm strip clears it.
  Add_Event(int(AlarmChannels(report, channels)), AlarmTime(report.eventTime, std::time(nullptr)), site->m_strName,
            site->m_strNID, 1);
  return 0;
}

// ---- painting ---------------------------------------------------------------------------

void QV_cEventSetup::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(QPen(ToQColor(kSetupSeparator), 1));
  const int right = width() - 30;
  // Each separator runs through the middle of its 16-pixel-high heading: 34 + 8 = 42, 168 + 8 =
  // 176, 303 + 8 = 311. Each starts just right of its label's end, at 125 or 165.
  painter.drawLine(130, 42, right, 42);
  painter.drawLine(170, 176, right, 176);
  painter.drawLine(130, 311, right, 311);
}

void QV_cEventSetup::resizeEvent(QResizeEvent*) {
  // Apply and Cancel keep to the lower right corner.
  if (QWidget* apply = Item(kApply)) apply->move(width() - 230, height() - 40);
  // Both buttons are 90 wide with a 10-pixel gap. For a width of 640, Apply sits at x = 410 and
  // Cancel at x = 510, ending 40 from the right edge.
  if (QWidget* cancel = Item(kCancel)) cancel->move(width() - 130, height() - 40);
}
