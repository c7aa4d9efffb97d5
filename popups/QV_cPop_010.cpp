/*
 * Builds the create-group pop-up from the shared group fields. Each request resets it to an empty
 * name and the no-map background. On OK the name is checked with popuprules::NameFault, and only a
 * name without a fault reaches QV_cUserDB::CreateGroup.
 */
#include "QV_cPop_010.h"

#include <QLineEdit>
#include <QPushButton>

#include "QV_cMultiLanguage.h"
#include "QV_cUserDB.h"
#include "group_fields.h"
#include "popup_rules.h"

QV_cPop_010::QV_cPop_010(QWidget* owner) : PopupDialog(owner) {
  setWindowTitle(QV_cMultiLanguage::GetTrans("Create Group"));
  const GroupFields fields(this, "Find...", nullptr);
  m_pName = fields.name;
  m_pBackground = fields.background;
  m_pOk = fields.ok;
  connect(m_pOk, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(fields.find, &QPushButton::clicked, this,
          [this] { FindBackground(m_pBackground, m_pOk, "Character length is under 245"); });
}

void QV_cPop_010::OnPopupInit(LPARAM) {
  if (!Allowed(0)) return;
  m_pBackground->setText(QV_cUserDB::kNoMapPath);
  m_pName->clear();
  m_pOk->setEnabled(true);
  PlaceCentred();
  m_pName->setFocus();
}

void QV_cPop_010::OnOK() {
  if (!Allowed(0)) return;
  const QString name = m_pName->text();
  // When a fault is found, its text goes to Refuse with the name edit and nothing is created.
  if (const char* fault = popuprules::NameFault(name, "GROUP Name Error")) return Refuse(fault, m_pName);
  QV_cUserDB::ErrorEdit(m_pName);
  QV_cUserDB::CreateGroup(name, m_pBackground->text());
}
