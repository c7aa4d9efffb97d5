/*
 * The user pop-up builds its form once in the constructor, fills it again from QV_cUserDB on every
 * UM_POPUP_INIT, and stores it in OnOK. OnPopupInit reloads the account and clears both password
 * edits. It turns the administrator-only controls on or off, then either centres the pop-up and
 * focuses the password or opens the account manager instead. OnOK stores the background straight
 * away and validates the password and the folder. It then hands the account to UpdateAccount; only
 * the callback, on success, moves the save folder and hides the pop-up. The account manager is
 * created on first use and deleted with this pop-up.
 */
#include "QV_cPop_001.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "QV_cMultiLanguage.h"
#include "QV_cPop_030.h"
#include "QV_cUserDB.h"
#include "popup_choosers.h"
#include "popup_rules.h"
#include "qv_messages.h"
#include "store_tr.h"

namespace {
}  // namespace

QV_cPop_001::QV_cPop_001(QWidget* owner) : PopupDialog(owner, "own account password") {
  setWindowTitle(Tr("Configuration"));
  m_pUserId = MakeControl<QLineEdit>(5026);
  SetReadOnly(m_pUserId, true);
  m_pUserId->setMaxLength(QV_cUserDB::kMaxAccountIdLength);
  m_pPassword = MakeControl<QLineEdit>(5027);
  m_pConfirm = MakeControl<QLineEdit>(5028);
  for (QLineEdit* secret : {m_pPassword, m_pConfirm}) {
    secret->setEchoMode(QLineEdit::Password);
    secret->setMaxLength(QV_cUserDB::kMaxPasswordLength);
  }
  // Only the password edit gets the hint; the confirm edit stays blank.
  m_pPassword->setPlaceholderText(Tr("Leave blank to keep"));
  m_pDescription = MakeControl<QLineEdit>(5029);
  m_pBackground = MakeControl<QLineEdit>(5021);
  m_pSaveFolder = MakeControl<QLineEdit>(5022);
  // Both paths are filled only by code: OnPopupInit, and the Find buttons that check a choice
  // first.
  for (QLineEdit* path : {m_pBackground, m_pSaveFolder}) SetReadOnly(path, true);
  m_pManage = MakeButton(5002, "MNG Account...");
  m_pFindBackground = MakeButton(5001, "Find...");
  m_pFindFolder = MakeButton(5003, "Find...");

  auto* grid = new QGridLayout;
  grid->addWidget(MakeLabel(5014, "User ID :"), 0, 0);
  grid->addWidget(m_pUserId, 0, 1);
  grid->addWidget(m_pManage, 0, 2);
  grid->addWidget(MakeLabel(5015, "Password :"), 1, 0);
  grid->addWidget(m_pPassword, 1, 1);
  grid->addWidget(MakeLabel(5016, "Confirm :"), 2, 0);
  grid->addWidget(m_pConfirm, 2, 1);
  grid->setRowMinimumHeight(3, 10);
  grid->addWidget(MakeLabel(5017, "Description :"), 4, 0, 1, 3);
  grid->addWidget(m_pDescription, 5, 0, 1, 3);
  grid->setRowMinimumHeight(6, 10);
  grid->addWidget(MakeLabel(5018, "Background image path :"), 7, 0, 1, 3);
  grid->addWidget(m_pBackground, 8, 0, 1, 3);
  grid->addWidget(m_pFindBackground, 9, 2);
  grid->addWidget(MakeLabel(5019, "Save file path :"), 10, 0, 1, 3);
  grid->addWidget(m_pSaveFolder, 11, 0, 1, 3);
  grid->addWidget(m_pFindFolder, 12, 2);
  grid->setColumnStretch(1, 1);
  grid->setColumnMinimumWidth(1, 200);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addSpacing(6);
  // MakeOkCancel fills m_pOk here, and the connections below read it, so they must come after this
  // line.
  layout->addLayout(MakeOkCancel(&m_pOk));

  connect(m_pOk, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(m_pFindBackground, &QPushButton::clicked, this,
          [this] { FindBackground(m_pBackground, m_pOk, "Character length is under 245"); });
  connect(m_pFindFolder, &QPushButton::clicked, this, [this] { OnFindFolder(); });
  connect(m_pManage, &QPushButton::clicked, this, [this] { OnManageAccounts(); });
}

// m_pPop030 is a child of the owner window, not of this pop-up, so it is not freed along with it.
// The QPointer is null if the owner has already deleted it.
QV_cPop_001::~QV_cPop_001() { delete m_pPop030.data(); }

QV_cPop_030* QV_cPop_001::AccountManager() const { return m_pPop030; }

void QV_cPop_001::HideAll() {
  hide();
  if (m_pPop030) m_pPop030->hide();
}

void QV_cPop_001::OnPopupInit(LPARAM parameter) {
  // When Allowed refuses, nothing is filled and the pop-up stays hidden, as ShowWindow left it.
  if (!Allowed(2)) return;
  const bool administrator = QV_cUserDB::GetPermision() == 0;
  QString topName;
  // Group 0's background belongs to the top map; topName receives that map's name, which becomes
  // the window title.
  m_pBackground->setText(popuprules::NormalizePath(QV_cUserDB::GetBGImgPath(0, &topName)));
  setWindowTitle(popuprules::DisplayGroupName(topName));
  m_pOk->setEnabled(true);
  // Clearing all four fields first means that any field GetLogInfo does not write is left empty,
  // not holding the previous operator's value.
  for (QString& field : m_strAccount) field.clear();
  QV_cUserDB::GetLogInfo(m_strAccount);
  m_pUserId->setText(m_strAccount[0]);
  m_pPassword->clear();
  m_pConfirm->clear();
  m_pDescription->setText(m_strAccount[3]);
  // The top map and the save folder are every operator's: an administrator's to change.
  const QString why = administrator ? QString() : Tr("Only an administrator can change this.");
  for (QPushButton* find : {m_pFindBackground, m_pFindFolder}) {
    find->setEnabled(administrator);
    find->setToolTip(why);
  }
  // For a non-administrator the button is hidden, not just disabled; OnManageAccounts checks
  // Allowed again as well.
  m_pManage->setVisible(administrator);
  m_pSaveFolder->setText(popuprules::FolderText(QV_cUserDB::GetSaveFilePath()));
  // With kAccountManager the pop-up is placed but kept hidden, and the account manager opens in
  // its place.
  if (parameter == kAccountManager) {
    PlaceCentred(false);
    OnManageAccounts();
    return;
  }
  PlaceCentred();
  m_pPassword->setFocus();
}

void QV_cPop_001::ForgetPasswords() {
  m_pPassword->clear();
  m_pConfirm->clear();
}

void QV_cPop_001::OnFindFolder() {
  if (!Allowed(0)) return;
  const QString chosen = popupchooser::ChooseFolder(this, m_pSaveFolder->text());
  // An empty result means the chooser was cancelled, so the shown folder is left unchanged.
  if (chosen.isEmpty()) return;
  if (!popuprules::IsWritableFolder(chosen)) {
    QV_cUserDB::ShowNotice(Tr("The save folder does not exist or cannot be written to."));
    return;
  }
  // The settings file would not give a longer one back at the next start.
  if (!QV_cUserDB::FitsSaveFilePath(popuprules::FolderText(chosen))) {
    QV_cUserDB::ShowNotice(Tr("Character length is under 245"));
    return;
  }
  // Only the shown text changes here; the folder is stored in OnOK, after the account.
  m_pSaveFolder->setText(popuprules::FolderText(chosen));
}

void QV_cPop_001::OnManageAccounts() {
  if (!Allowed(0)) return;
  hide();
  // The manager is created once, as a child of the owner window, and reused on later calls.
  if (!m_pPop030) m_pPop030 = new QV_cPop_030(parentWidget());
  m_pPop030->Open();
}

void QV_cPop_001::OnOK() {
  if (QV_cUserDB::GetPermision() > 2) {
    hide();  // nobody logged on
    return;
  }
  // The top map's background is an administrator's; it is stored even when
  // the password check below fails.
  if (QV_cUserDB::GetPermision() == 0) {
    QString path = m_pBackground->text();
    QV_cUserDB::SetBGImgPath(0, path);
    // The path is passed by address and lives only until OnOK returns.
    if (m_bShownMap) QV_cUserDB::QVMessage(UM_BG_IMAGE_CHANGED, 0, AsLParam(&path));
  }
  // The store keeps passwords trimmed; empty keeps the stored one.
  const QString password = m_pPassword->text().trimmed();
  // " abc " and "abc" both trim to "abc" and match; "abc" against "abd" is refused.
  if (password != m_pConfirm->text().trimmed()) return Refuse("Invalid password", m_pPassword);
  // A password of spaces only, such as "   ", trims to empty while the edit is not empty, so it is
  // refused rather than read as keeping the old password.
  if (password.isEmpty() && !m_pPassword->text().isEmpty()) return Refuse("Password Error", m_pPassword);

  // Only an administrator moves the save folder; another's OK keeps it.
  const QString folder = m_pSaveFolder->text();
  // The check compares against the stored folder's text, so an unchanged folder is not checked
  // again. For a non-administrator newFolder is always false.
  const bool newFolder =
      QV_cUserDB::GetPermision() == 0 && folder != popuprules::FolderText(QV_cUserDB::GetSaveFilePath());
  if (newFolder && !popuprules::IsWritableFolder(folder)) {
    return Refuse("The save folder does not exist or cannot be written to.", m_pSaveFolder);
  }
  // EndWork runs first in the callback, whatever the outcome. The folder is stored only after the
  // account is stored, so a failed store changes neither, and the pop-up stays open for another
  // try.
  QV_cUserDB::UpdateAccount(BeginWork(), password, m_pDescription->text(), [this, newFolder, folder](bool stored) {
    EndWork();
    if (!stored) {
      QV_cUserDB::ShowNotice(Tr("The account could not be stored."));
      return;
    }
    if (newFolder) QV_cUserDB::SetSaveFilePath(folder);
    hide();
  });
}
