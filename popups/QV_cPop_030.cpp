/*
 * Runs the account manager. Refresh reads every account into m_pLogInfo and fills the two-column
 * tree, whose first m_nCount rows follow that vector. Clicks and navigation keys in the tree reach
 * OnListClick, which loads the chosen account and enables only what may be changed. Add appends
 * one unsaved row at index m_nCount, which follows the typed name and authority until OK stores it
 * or a list click drops it. Update and Delete act on m_nSel after a confirmation, and each hides
 * the pop-up once the change is stored.
 */
#include "QV_cPop_030.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "QV_cMultiLanguage.h"
#include "popup_rules.h"
#include "site_text.h"
#include "store_tr.h"

namespace {


// The authority column holds popuprules::AuthorityText of the permission string, so the "1" or "2"
// from CheckedPermision shows the same way as stored accounts.
QTreeWidgetItem* AccountItem(const QString& id, const QString& permission) {
  auto* item = new QTreeWidgetItem({id, Tr(popuprules::AuthorityText(permission))});
  return item;
}

// The release of any of these keys is treated like a click on the row that is now current.
bool IsNavigationKey(int key) {
  return key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Home || key == Qt::Key_End ||
         key == Qt::Key_PageUp || key == Qt::Key_PageDown;
}

}  // namespace

QV_cPop_030::QV_cPop_030(QWidget* owner) : PopupDialog(owner, "account manager password") {
  setWindowTitle(Tr("Manager Account"));
  m_listAccount = MakeControl<QTreeWidget>(5007);
  m_listAccount->setColumnCount(2);
  m_listAccount->setHeaderLabels({Tr("Account List"), Tr("Authority")});
  m_listAccount->setColumnWidth(0, 130);
  m_listAccount->setRootIsDecorated(false);
  m_listAccount->setSelectionMode(QAbstractItemView::SingleSelection);
  m_listAccount->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_listAccount->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_listAccount->setAllColumnsShowFocus(true);
  m_listAccount->header()->setSectionsMovable(false);
  m_listAccount->setMinimumSize(230, 200);
  // Mouse events of an item view arrive at its viewport and key events at the tree itself, so both
  // are watched.
  m_listAccount->viewport()->installEventFilter(this);
  m_listAccount->installEventFilter(this);

  m_pName = MakeControl<QLineEdit>(5010);
  m_pName->setMaxLength(QV_cUserDB::kMaxAccountIdLength);
  m_pPassword = MakeControl<QLineEdit>(5011);
  m_pPassword->setMaxLength(QV_cUserDB::kMaxPasswordLength);
  m_pPassword->setEchoMode(QLineEdit::Password);
  m_btnAll = MakeControl<QRadioButton>(5008, Tr("All"));
  m_btnLimit = MakeControl<QRadioButton>(5009, Tr("Limitation"));
  auto* authority = new QButtonGroup(this);
  authority->addButton(m_btnAll);
  authority->addButton(m_btnLimit);
  m_btnAll->setChecked(true);
  m_pAdd = MakeButton(3, "Add");
  m_pUpdate = MakeButton(4, "Update");
  m_pDelete = MakeButton(5, "Delete");

  auto* fields = new QVBoxLayout;
  fields->addWidget(MakeLabel(5014, "Account Name"));
  fields->addWidget(m_pName);
  fields->addSpacing(6);
  fields->addWidget(MakeLabel(5015, "Password"));
  fields->addWidget(m_pPassword);
  fields->addSpacing(6);
  fields->addWidget(MakeLabel(5016, "Give authority for :"));
  auto* radios = new QHBoxLayout;
  radios->addWidget(m_btnAll);
  radios->addWidget(m_btnLimit);
  radios->addStretch();
  fields->addLayout(radios);
  fields->addStretch();

  auto* top = new QHBoxLayout;
  top->addWidget(m_listAccount, 1);
  top->addSpacing(8);
  top->addLayout(fields);
  auto* edits = new QHBoxLayout;
  edits->addStretch();
  edits->addWidget(m_pAdd);
  edits->addWidget(m_pUpdate);
  edits->addWidget(m_pDelete);
  QHBoxLayout* closing = MakeOkCancel(&m_pOk, "Cancel");
  // The Cancel button is looked up by its object name. ResetControls and Open both give it the
  // focus.
  m_pCancel = findChild<QPushButton*>("ctrl2");
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(edits);
  layout->addLayout(closing);

  // The new account's row shows what is typed and chosen for it.
  connect(m_pName, &QLineEdit::textChanged, this, [this] { FollowNewAccount(); });
  // The two radios are exclusive in one button group, so toggled on m_btnAll fires for a switch
  // either way.
  connect(m_btnAll, &QRadioButton::toggled, this, [this] { FollowNewAccount(); });
  connect(m_pAdd, &QPushButton::clicked, this, [this] { OnAdd(); });
  connect(m_pUpdate, &QPushButton::clicked, this, [this] { OnUpdate(); });
  connect(m_pDelete, &QPushButton::clicked, this, [this] { OnDelete(); });
  connect(m_pOk, &QPushButton::clicked, this, [this] { OnOK(); });
}

QV_cPop_030::~QV_cPop_030() = default;

void QV_cPop_030::OnPopupInit(LPARAM) { Open(); }

void QV_cPop_030::Open() {
  if (!Allowed(0)) return;
  Refresh();
  PlaceCentred();
  m_pCancel->setFocus();
}

void QV_cPop_030::ForgetPasswords() { m_pPassword->clear(); }

bool QV_cPop_030::eventFilter(QObject* watched, QEvent* event) {
  // The list acts on a click, as the operator points at an account, and on
  // the keys that move its selection.
  if (watched == m_listAccount->viewport() && event->type() == QEvent::MouseButtonRelease) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton) {
      // A click on empty space gives an invalid index whose row is -1. OnListClick then resets the
      // controls and leaves m_nSel at -1.
      OnListClick(m_listAccount->indexAt(mouse->position().toPoint()).row());
    }
  } else if (watched == m_listAccount && event->type() == QEvent::KeyRelease &&
             IsNavigationKey(static_cast<QKeyEvent*>(event)->key())) {
    OnListClick(m_listAccount->currentIndex().row());
  }
  return PopupDialog::eventFilter(watched, event);
}

void QV_cPop_030::Refresh() {
  m_nCount = 0;
  m_pNewInfo.reset();
  {
    // Signals are blocked only while the old rows are deleted.
    const QSignalBlocker blocker(m_listAccount);
    m_listAccount->clear();
  }
  m_pLogInfo.clear();
  // If GetAllLogInfo fails, m_nCount stays 0. Rows at or past m_nCount are treated as the unsaved
  // new account.
  if (QV_cUserDB::GetAllLogInfo(&m_pLogInfo)) m_nCount = int(m_pLogInfo.size());
  for (const QV_sLogInfo& account : m_pLogInfo) {
    m_listAccount->addTopLevelItem(AccountItem(account.strId, account.nPermision));
  }
  ResetControls();
  m_bAdding = 0;
  m_nSel = -1;
}

// Every edit and both radios are disabled and emptied, and only Add stays on. This is the state
// after Refresh.
void QV_cPop_030::ResetControls() {
  for (QLineEdit* edit : {m_pName, m_pPassword}) {
    edit->clear();
    edit->setEnabled(false);
  }
  m_btnAll->setEnabled(false);
  m_btnLimit->setEnabled(false);
  m_btnAll->setChecked(true);
  m_pAdd->setEnabled(true);
  m_pUpdate->setEnabled(false);
  m_pDelete->setEnabled(false);
  m_pOk->setEnabled(false);
  m_pCancel->setFocus();
}

void QV_cPop_030::OnListClick(int item) {
  ResetControls();
  // While adding, a click only discards the unsaved row, even on a stored account. The next click
  // selects.
  if (m_bAdding) {
    // A click anywhere in the list drops the account that was not saved.
    if (m_listAccount->topLevelItemCount() > m_nCount) delete m_listAccount->takeTopLevelItem(m_nCount);
    m_pNewInfo.reset();
    m_listAccount->clearSelection();
    m_bAdding = 0;
    m_nSel = -1;
    return;
  }
  if (item >= 0 && item < m_nCount) {
    const QV_sLogInfo& account = m_pLogInfo[std::size_t(item)];
    m_pName->setText(account.strId);
    (QV_cUserDB::PermisionLevel(account.nPermision) == 0 ? m_btnAll : m_btnLimit)->setChecked(true);
    if (item != 0) {  // the account listed first is only shown
      // The ID is compared with the logged-on user without regard to case.
      const bool own = sitetext::SameNoCase(account.strId, QV_cUserDB::GetgUser());
      m_pName->setEnabled(!own);
      m_pPassword->setEnabled(true);
      m_btnAll->setEnabled(!own);
      m_btnLimit->setEnabled(!own);
      m_pUpdate->setEnabled(true);
      m_pDelete->setEnabled(!own);
    }
  }
  // For example, with m_nCount 3, item 2 gives m_nSel 2 and item -1 gives -1. Item 0 sets m_nSel
  // 0, which Update and Delete refuse because they need at least 1.
  m_nSel = item < m_nCount ? item : -1;
  m_bAdding = 0;
}

void QV_cPop_030::OnAdd() {
  if (!Allowed(0)) return;
  QStringList ids;
  for (const QV_sLogInfo& account : m_pLogInfo) ids << account.strId;
  // A second Add replaces the unsaved row rather than appending another, so at most one row lies
  // past m_nCount.
  if (m_listAccount->topLevelItemCount() > m_nCount) delete m_listAccount->takeTopLevelItem(m_nCount);
  m_pNewInfo = std::make_unique<QV_sLogInfo>();
  // The stored IDs are passed with the base name m_strNewName to ProposeAccountId.
  m_pNewInfo->strId = popuprules::ProposeAccountId(m_strNewName, ids);
  // The new row starts with authority "1", matching the All radio that ResetControls checks.
  QTreeWidgetItem* item = AccountItem(m_pNewInfo->strId, "1");
  m_listAccount->addTopLevelItem(item);
  m_listAccount->setCurrentItem(item);
  // With m_bAdding still set from an earlier Add, the signals from this reset and the setText
  // below rewrite the new row. It ends showing the proposed ID.
  ResetControls();
  m_pName->setText(m_pNewInfo->strId);
  m_pAdd->setEnabled(false);
  for (QWidget* control : std::initializer_list<QWidget*>{m_pName, m_pPassword, m_btnAll, m_btnLimit, m_pOk}) {
    control->setEnabled(true);
  }
  // From here on, typing a name or switching a radio rewrites the new row through
  // FollowNewAccount.
  m_bAdding = 1;
  QV_cUserDB::ErrorEdit(m_pName);
}

void QV_cPop_030::FollowNewAccount() {
  // topLevelItem returns null past the last row, so with no unsaved row nothing changes.
  QTreeWidgetItem* row = m_bAdding ? m_listAccount->topLevelItem(m_nCount) : nullptr;
  if (!row) return;
  row->setText(0, m_pName->text().trimmed());
  row->setText(1, Tr(popuprules::AuthorityText(CheckedPermision())));
}

// "1" stands for All and "2" for Limitation, the strings stored as nPermision.
QString QV_cPop_030::CheckedPermision() const { return m_btnAll->isChecked() ? "1" : "2"; }

bool QV_cPop_030::Validate(bool newAccount, QString* name, QString* password) {
  *name = m_pName->text().trimmed();
  *password = m_pPassword->text().trimmed();
  // Trimming happens first, so a name made only of blanks is refused here as empty.
  if (name->isEmpty()) {
    Refuse("Account Name Error!!", m_pName);
    return false;
  }
  // A password of blanks is no password; an empty one keeps the stored one.
  if (password->isEmpty() && (newAccount || !m_pPassword->text().isEmpty())) {
    Refuse("Password Error!!", m_pPassword);
    return false;
  }
  return true;
}

void QV_cPop_030::OnOK() {
  // OK stores only a pending new account; with no Add under way it does nothing.
  if (!Allowed(0) || !m_bAdding || !m_pNewInfo) return;
  QString name, password;
  if (!Validate(true, &name, &password)) return;
  m_pNewInfo->strId = name;
  m_pNewInfo->nPermision = CheckedPermision();
  // The callback calls EndWork first. On failure the pop-up stays open with the typed values
  // unchanged.
  QV_cUserDB::AddAccount(BeginWork(), name, password, m_pNewInfo->nPermision, [this](bool stored) {
    EndWork();
    if (stored) hide();
  });
}

void QV_cPop_030::OnUpdate() {
  // An m_nSel below 1 excludes both no selection and the account listed first. Nothing is changed
  // while a new account is pending.
  if (!Allowed(0) || m_bAdding || m_nSel < 1 || m_nSel >= m_nCount) return;
  QString name, password;
  if (!Validate(false, &name, &password)) return;
  // The stored ID names the account to change, and the typed name may differ from it, so a rename
  // passes both.
  const QString id = m_pLogInfo[std::size_t(m_nSel)].strId;
  const QString question = QString("%1 '%2'?").arg(Tr("Are you sure to update account"), id);
  if (!QV_cUserDB::AskConfirm(Tr("Update Account"), question)) return;
  QV_cUserDB::ChangeAccount(BeginWork(), id, name, password, CheckedPermision(), [this](bool stored) {
    EndWork();
    if (stored) hide();
  });
}

void QV_cPop_030::OnDelete() {
  if (!Allowed(0) || m_bAdding || m_nSel < 1 || m_nSel >= m_nCount) return;
  const QString id = m_pLogInfo[std::size_t(m_nSel)].strId;
  const QString question = QString("%1 '%2'?").arg(Tr("Are you sure to delete account"), id);
  if (!QV_cUserDB::AskConfirm(Tr("Delete Account"), question)) return;
  // DeleteAccount answers at once. Its result alone decides whether the pop-up hides, and on
  // failure the list stays as it was.
  if (QV_cUserDB::DeleteAccount(id)) hide();
}
