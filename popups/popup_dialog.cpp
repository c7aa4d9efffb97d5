/*
 * Holds what every modeless configuration pop-up shares. Qt controls are made and numbered with
 * their template ID, read-only edits get the dialog's colour, and the pop-up is centred on its
 * owner. Permission checks, refusals and the Find flow for background pictures live here too.
 * Password work runs through one BackgroundJob while a ControlsOnHold freezes the controls.
 * Hiding, or a new UM_POPUP_INIT, drops the work, lifts the hold and empties the password fields.
 */
#include "popup_dialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include "QV_cMultiLanguage.h"
#include "QV_cUserDB.h"
#include "controls_on_hold.h"
#include "popup_choosers.h"
#include "popup_rules.h"
#include "qv_messages.h"
#include "store_tr.h"

namespace {
}  // namespace

// Modeless, so the owner window stays usable while the pop-up is open.
PopupDialog::PopupDialog(QWidget* owner) : QDialog(owner) { setModal(false); }

PopupDialog::PopupDialog(QWidget* owner, std::string workPurpose)
    : QDialog(owner), m_work(std::move(workPurpose)) {
  setModal(false);
}

PopupDialog::~PopupDialog() = default;

void PopupDialog::Number(QWidget* control, int id) {
  // The ID is stored both as a property and in the object name, so either one can find the
  // control.
  control->setProperty("ctrlId", id);
  control->setObjectName(QString("ctrl%1").arg(id));
}

void PopupDialog::SetReadOnly(QLineEdit* edit, bool readOnly) {
  edit->setReadOnly(readOnly);
  QPalette palette = edit->palette();
  // Editable edits take the application palette's base for their class. This undoes an earlier
  // read-only colour instead of keeping it.
  palette.setBrush(QPalette::Base, readOnly ? palette.window() : QApplication::palette(edit).base());
  edit->setPalette(palette);
}

QLabel* PopupDialog::MakeLabel(int id, const char* text) {
  auto* label = MakeControl<QLabel>(id, Tr(text));
  // Plain text keeps a translated string from being read as rich text.
  label->setTextFormat(Qt::PlainText);
  return label;
}

QPushButton* PopupDialog::MakeButton(int id, const char* text) {
  auto* button = MakeControl<QPushButton>(id, Tr(text));
  // With auto-default off, Enter does not press the button just because it has the focus.
  button->setAutoDefault(false);
  return button;
}

QHBoxLayout* PopupDialog::MakeOkCancel(QPushButton** ok, const char* cancelText) {
  *ok = MakeButton(1, "OK");
  QPushButton* cancel = MakeButton(2, cancelText);
  cancel->setDefault(true);
  // CANCEL only hides, and hiding drops any running work through hideEvent. OK gets no connection
  // here, so the caller wires it.
  connect(cancel, &QPushButton::clicked, this, &QDialog::hide);
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(*ok);
  row->addWidget(cancel);
  return row;
}

// Only UM_POPUP_INIT is handled, and every message returns 0. Any work still running is dropped
// and its hold lifted before the pop-up fills again, so an answer for the earlier contents never
// arrives.
LRESULT PopupDialog::OnMessage(UINT msg, WPARAM wParam, LPARAM) {
  if (msg != UM_POPUP_INIT) return 0;
  m_work.Drop();
  EndWork();
  OnPopupInit(LPARAM(wParam));
  return 0;
}

void PopupDialog::PlaceCentred(bool show) {
  // The size is taken once, on the first placement, and every later showing reuses it.
  if (m_rcInit.isEmpty()) m_rcInit = sizeHint().expandedTo(minimumSizeHint());
  resize(m_rcInit);
  QWidget* owner = parentWidget();
  QPoint centre;
  // With no visible owner and no primary screen, the centre stays at (0, 0).
  if (owner && owner->isVisible()) {
    centre = owner->mapToGlobal(owner->rect().center());
  } else if (const QScreen* screen = QApplication::primaryScreen()) {
    centre = screen->availableGeometry().center();
  }
  // This computes the top-left corner. A centre of (800, 450) with a 400×300 pop-up puts it at
  // (600, 300).
  move(centre.x() - width() / 2, centre.y() - height() / 2);
  if (!show) return;
  this->show();
  raise();
  activateWindow();
}

void PopupDialog::Refuse(const char* text, QLineEdit* edit) {
  QV_cUserDB::ShowNotice(Tr(text));
  QV_cUserDB::ErrorEdit(edit);
}

void PopupDialog::RefuseOpening(const QString& why) {
  hide();
  QV_cUserDB::ShowNotice(Tr("The configuration cannot be opened:") + " " + why);
}

bool PopupDialog::Allowed(int level) {
  // A lower number means more rights: level 0 passes every check, and level 2 passes only
  // Allowed(2).
  if (QV_cUserDB::GetPermision() <= level) return true;
  QV_cUserDB::ShowNotice(Tr("You do not have the rights for this operation."));
  hide();
  return false;
}

void PopupDialog::FindBackground(QLineEdit* pathEdit, QPushButton* ok, const char* tooLongText) {
  // Only level 0 may change a background. Anyone else is told so, and the pop-up hides.
  if (!Allowed(0)) return;
  const QString chosen =
      popuprules::NormalizePath(popupchooser::ChooseImageFile(this, popuprules::ResolveBackground(pathEdit->text())));
  // An empty answer means the chooser was cancelled, and the path stays as it was.
  if (chosen.isEmpty()) return;
  if (!popuprules::FitsPathLimit(chosen)) {
    ok->setEnabled(false);  // until the pop-up is shown again
    QV_cUserDB::ShowNotice(Tr(tooLongText));
    return;
  }
  // The path is written only after it has passed both the cancel check and the length check.
  pathEdit->setText(chosen);
}

BackgroundJob* PopupDialog::BeginWork() {
  // A second call keeps the first hold. A new hold would record the already disabled controls as
  // untouched and never turn them back on.
  if (!m_hold) m_hold = std::make_unique<ControlsOnHold>(this);
  return &m_work;
}

// Destroying the hold restores the controls and the focus.
void PopupDialog::EndWork() { m_hold.reset(); }

void PopupDialog::hideEvent(QHideEvent* event) {
  // The work is dropped before the hold is lifted, so no answer can come in once the controls are
  // usable again. The password fields are emptied before Qt finishes the hide.
  m_work.Drop();
  EndWork();
  ForgetPasswords();
  QDialog::hideEvent(event);
}
