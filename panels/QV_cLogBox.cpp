/*
 * Runs the modal log-on dialog and lays it out afresh at each DoModal: picture or fallback
 * geometry, and whether the first-administrator confirmation and prompt appear. eventFilter
 * catches Enter in every edit and walks from ID to password to confirmation, ending in ComfirmLog.
 * ComfirmLog checks the typed text locally and starts either CheckLogOn or the first-administrator
 * creation on m_check. Each callback ends read-only mode; OnLogOn or OnFirstAdministrator then
 * either closes through LoggedOn, shows a Fail notice or lays the dialog out again.
 */
#include "QV_cLogBox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>

#include "QV_cUserDB.h"
#include "QV_cUtil.h"
#include "color_ref.h"
#include "panel_paint.h"
#include "panel_text.h"

namespace {

const QSize kTemplateSize(251, 166);  // 167 x 102 dialog units, without the picture
const QSize kEditSize(141, 20);
constexpr int kEditLeft = 111;
// Tops of the three edits on the picture, 30 pixels apart.
constexpr int kIdTop = 73, kPasswordTop = 103, kConfirmTop = 133;
constexpr int kPromptHeight = 40;  // below the picture, for the first administrator
constexpr COLORREF kLogOnInk = RGB(0, 200, 0);
constexpr COLORREF kLogOnGround = RGB(10, 14, 10);

}  // namespace

QV_cLogBox::QV_cLogBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_editID(this), m_editPassword(this), m_editConfirm(this) {
  m_editPassword.setEchoMode(QLineEdit::Password);
  m_editConfirm.setEchoMode(QLineEdit::Password);
  QPalette colours = m_editID.palette();  // green on black, as the picture's fields
  colours.setColor(QPalette::Base, Qt::black);
  colours.setColor(QPalette::Text, ToQColor(kLogOnInk));
  for (QLineEdit* edit : {&m_editID, &m_editPassword, &m_editConfirm}) {
    edit->setPalette(colours);
    // Each edit's key presses pass through this dialog first, so Enter is handled by eventFilter
    // and never reaches QDialog's default-button handling.
    edit->installEventFilter(this);
  }
}

int QV_cLogBox::DoModal() {
  OnInitDialog();
  return exec();
}

void QV_cLogBox::OnInitDialog() {
  m_pBitmap = QImage(QV_cUtil::GetCurrPath(1) + QStringLiteral("Icon/login.bmp"));
  // Decided at every showing: a connection with no account at all switches to first-administrator
  // mode.
  m_bFirstAdministrator = QV_cUserDB::GetConnection() && !QV_cUserDB::HasAccounts();
  for (QLineEdit* edit : {&m_editID, &m_editPassword, &m_editConfirm}) edit->clear();
  // Every ID and password the account pop-ups can store fits.
  m_editID.setMaxLength(QV_cUserDB::kMaxAccountIdLength);
  m_editPassword.setMaxLength(QV_cUserDB::kMaxPasswordLength);
  m_editConfirm.setMaxLength(QV_cUserDB::kMaxPasswordLength);
  // A loaded picture sets the size and the on-picture edit places; a missing file keeps the
  // template size and the fallback places.
  QSize size = kTemplateSize;
  if (!m_pBitmap.isNull()) {
    size = m_pBitmap.size();
    m_editID.setGeometry(QRect(QPoint(kEditLeft, kIdTop), kEditSize));
    m_editPassword.setGeometry(QRect(QPoint(kEditLeft, kPasswordTop), kEditSize));
    m_editConfirm.setGeometry(QRect(QPoint(kEditLeft, kConfirmTop), kEditSize));
  } else {
    m_editID.setGeometry(98, 47, 99, 23);
    m_editPassword.setGeometry(98, 86, 99, 23);
    m_editConfirm.setGeometry(98, 125, 99, 23);
  }
  m_editConfirm.setVisible(m_bFirstAdministrator);
  // The prompt strip is added below; without a picture, 251 x 166 becomes 251 x 206.
  if (m_bFirstAdministrator) size.rheight() += kPromptHeight;
  setFixedSize(size);
  // Centred in the primary screen's free area; with no screen the position is left to Qt.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
  m_editID.setFocus(Qt::OtherFocusReason);
}

// Only Return and Enter are taken. The ID edit moves on to the password, and the password moves on
// to the confirmation in first-administrator mode. Any other Enter tries to log on. Returning true
// keeps the key from the edit.
bool QV_cLogBox::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
  const int key = static_cast<QKeyEvent*>(event)->key();
  if (key != Qt::Key_Return && key != Qt::Key_Enter) return QDialog::eventFilter(watched, event);
  if (watched == &m_editID) {
    m_editPassword.setFocus(Qt::TabFocusReason);
  } else if (watched == &m_editPassword && m_bFirstAdministrator) {
    m_editConfirm.setFocus(Qt::TabFocusReason);
  } else {
    ComfirmLog();
  }
  return true;
}

void QV_cLogBox::Fail(const QString& text, QLineEdit* edit) {
  QV_cUserDB::ShowNotice(text);
  edit->setFocus(Qt::OtherFocusReason);
}

void QV_cLogBox::ComfirmLog() {
  if (m_check.IsRunning()) return;  // the answer to the first Enter is awaited
  const QString id = m_editID.text().trimmed();
  // The ID is trimmed, so an ID of only spaces fails as empty.
  if (id.isEmpty()) return Fail("ID Failed", &m_editID);
  const QString password = m_editPassword.text().trimmed();
  // An ordinary log-on passes even an empty password to the database; only the first administrator
  // must type one.
  if (!m_bFirstAdministrator) return CheckLogOn(id, password);
  if (password.isEmpty()) return Fail("Password Failed", &m_editPassword);
  if (m_editConfirm.text().trimmed() != password) {
    return Fail(PanelText("The two passwords differ: type the same password in both fields."), &m_editConfirm);
  }
  // The edits turn read-only before the job starts. The lambda copies id and password so
  // OnFirstAdministrator can retry with them.
  SetChecking(true);
  QV_cUserDB::CreateFirstAdministrator(&m_check, id, password,
                                       [this, id, password](bool created, const QString& whyNotStored) {
                                         SetChecking(false);
                                         OnFirstAdministrator(created, whyNotStored, id, password);
                                       });
}

void QV_cLogBox::OnFirstAdministrator(bool created, const QString& whyNotStored, const QString& id,
                                      const QString& password) {
  if (created) return LoggedOn();
  if (!whyNotStored.isEmpty()) {
    // Everything typed stays: Enter in the confirmation tries again.
    QV_cUserDB::ShowNotice(PanelText("The account could not be stored.") + "\n\n" + whyNotStored);
    m_editConfirm.setFocus(Qt::OtherFocusReason);
    return;
  }
  // Somebody else was first: from now on this is an ordinary log-on.
  m_bFirstAdministrator = false;
  m_editConfirm.hide();
  // Back to the size without the prompt strip; the repaint removes the CONFIRM label and prompt.
  setFixedSize(m_pBitmap.isNull() ? kTemplateSize : m_pBitmap.size());
  update();
  // The same ID and password now go through the ordinary check against the other account.
  CheckLogOn(id, password);
}

void QV_cLogBox::CheckLogOn(const QString& id, const QString& password) {
  SetChecking(true);
  QV_cUserDB::LogOn(&m_check, id, password, [this](QV_eLogOn answer) {
    SetChecking(false);
    OnLogOn(answer);
  });
}

void QV_cLogBox::OnLogOn(QV_eLogOn answer) {
  switch (answer) {
    case QV_eLogOn::Ok: return LoggedOn();
    case QV_eLogOn::WrongPassword: return Fail("Password Failed", &m_editPassword);
    case QV_eLogOn::NoRights: return Fail("Permission Failed", &m_editID);
    // A re-layout switches to first-administrator mode and empties the edits.
    case QV_eLogOn::NoAccounts:
      OnInitDialog();  // the table was emptied meanwhile
      return;
    case QV_eLogOn::NoDatabase:
    // A missing database is reported the same way as an unknown ID.
    case QV_eLogOn::UnknownId: return Fail("ID Failed", &m_editID);
  }
}

void QV_cLogBox::SetChecking(bool checking) {
  for (QLineEdit* edit : {&m_editID, &m_editPassword, &m_editConfirm}) edit->setReadOnly(checking);
}

void QV_cLogBox::hideEvent(QHideEvent* event) {
  // Only hides made by the program, such as done or reject, drop the job; a spontaneous hide from
  // the window system keeps it.
  if (!event->spontaneous()) {
    m_check.Drop();
    SetChecking(false);
  }
  QDialog::hideEvent(event);
}

void QV_cLogBox::LoggedOn() {
  // The typed text is cleared before closing, and every other top-level window repaints for the
  // logged-on operator.
  for (QLineEdit* edit : {&m_editID, &m_editPassword, &m_editConfirm}) edit->clear();
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top != this) top->update();
  }
  done(QDialog::Accepted);
}

void QV_cLogBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // In ordinary mode the picture covers the whole dialog. Otherwise the dark ground fills the
  // extra strip, the picture is drawn on top, and the CONFIRM label ends 10 pixels left of the
  // confirmation edit.
  if (!m_bFirstAdministrator && !m_pBitmap.isNull()) {
    painter.drawImage(QPoint(0, 0), m_pBitmap);
    return;
  }
  painter.fillRect(rect(), ToQColor(kLogOnGround));
  if (!m_pBitmap.isNull()) painter.drawImage(QPoint(0, 0), m_pBitmap);
  if (!m_bFirstAdministrator) return;
  painter.setPen(ToQColor(kLogOnInk));
  const int labelRight = m_editConfirm.x() - 10;
  QFont bold = painter.font();
  bold.setBold(true);
  painter.setFont(bold);
  const QString label = PanelText("CONFIRM");
  DrawTextAt(painter, labelRight - painter.fontMetrics().horizontalAdvance(label), m_editConfirm.y() + 3, label);
  painter.setFont(font());
  const QRect prompt(10, height() - kPromptHeight, width() - 20, kPromptHeight - 4);
  painter.drawText(prompt, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                   PanelText("No account exists yet: the ID and password typed here make the first administrator."));
}
