/*
 * Group pop-up. The constructor takes its name, background and OK widgets from GroupFields, with
 * an extra Modify button. OnPopupInit reads the group either by its index on the shown map,
 * repairing the map row first, or by the key of its map element. OnOK checks a new name only when
 * the name changed, stores the background by index or by key, and announces it only for the shown
 * map. A rename is then sent as UM_RENAME_GROUP, and the pop-up stays open.
 */
#include "QV_cPop_002.h"

#include <QLineEdit>
#include <QPushButton>

#include "QV_cMultiLanguage.h"
#include "QV_cUserDB.h"
#include "group_fields.h"
#include "popup_rules.h"
#include "qv_messages.h"

QV_cPop_002::QV_cPop_002(QWidget* owner) : PopupDialog(owner) {
  setWindowTitle(QV_cMultiLanguage::GetTrans("Configuration"));
  QPushButton* modify = MakeButton(5003, "Modify");
  const GroupFields fields(this, "Find", modify);
  m_pName = fields.name;
  m_pBackground = fields.background;
  m_pOk = fields.ok;
  connect(m_pOk, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(modify, &QPushButton::clicked, this, [this] {
    // Modify only unlocks the name; OnOK decides from the text whether it is a rename.
    if (!Allowed(0)) return;
    SetReadOnly(m_pName, false);
    QV_cUserDB::ErrorEdit(m_pName);
  });
  connect(fields.find, &QPushButton::clicked, this,
          [this] { FindBackground(m_pBackground, m_pOk, "Plz.. Characters length is under 245"); });
}

void QV_cPop_002::OnPopupInit(LPARAM parameter) {
  if (!Allowed(0)) return;
  QString name;
  QString path;
  // This is the default reason for refusing to open; RepairElementsOf may replace it through &why.
  QString why = QV_cMultiLanguage::GetTrans("The group is no longer in the address book.");
  if (m_bShownMap) {
    // The group's map row holds its name and background: made when an
    // address book written elsewhere lacks it.
    m_nGroup = int(parameter);
    if (!QV_cUserDB::RepairElementsOf(nullptr, m_nGroup, &why)) return RefuseOpening(why);
    path = QV_cUserDB::GetBGImgPath(m_nGroup, &name);
  } else {
    // Asked for by the row's key, which the asker made sure of.
    const QString* key = FromParam<QString>(parameter);
    if (!key) return;
    m_strElementID = *key;
    path = QV_cUserDB::GetBGImgPath(m_strElementID, &name);
  }
  // kMapDbError comes back in place of a path when the map row cannot be read, and the pop-up then
  // refuses to open.
  if (path == QV_cUserDB::kMapDbError) return RefuseOpening(why);
  m_strGroupName = name;
  m_pBackground->setText(popuprules::NormalizePath(path));
  setWindowTitle(popuprules::DisplayGroupName(m_strGroupName));
  m_pName->setText(m_strGroupName);
  // The name is locked again on every show, so Modify must be pressed each time before a rename.
  SetReadOnly(m_pName, true);
  m_pOk->setEnabled(true);
  PlaceCentred();
}

void QV_cPop_002::OnOK() {
  if (!Allowed(0)) return;
  QString newName = m_pName->text();
  // An unchanged name skips NameFault, so a stored name can be kept even if it would fail the
  // check.
  const bool renaming = newName != m_strGroupName;
  if (renaming) {
    if (const char* fault = popuprules::NameFault(newName, "GROUP Name Error")) return Refuse(fault, m_pName);
  }
  QString path = m_pBackground->text();
  // The background is stored before the rename, so a refused rename still keeps the new
  // background.
  if (m_bShownMap) {
    QV_cUserDB::SetBGImgPath(m_nGroup, path);
    QV_cUserDB::QVMessage(UM_BG_IMAGE_CHANGED, 0, AsLParam(&path));
  } else {
    QV_cUserDB::SetBGImgPath(m_strElementID, path);
  }
  if (!renaming) {
    hide();
    return;
  }
  // The data facade refuses a name in use with its own message; the pop-up stays open.
  QString oldName = m_strGroupName;
  // Both names are passed by the address of locals that live until OnOK returns.
  QV_cUserDB::QVMessage(UM_RENAME_GROUP, AsWParam(&oldName), AsLParam(&newName));
}
