#include "QV_cPop_010.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "QV_cMultiLanguage.h"
#include "QV_cUserDB.h"
#include "popup_rules.h"

QV_cPop_010::QV_cPop_010(QWidget* owner) : PopupDialog(owner) {
  setWindowTitle(QV_cMultiLanguage::GetTrans("Create Group"));
  m_pName = MakeControl<QLineEdit>(5022);
  m_pBackground = MakeControl<QLineEdit>(5021);
  SetReadOnly(m_pBackground, true);
  m_pBackground->setMinimumWidth(380);
  QPushButton* find = MakeButton(5001, "Find...");

  auto* grid = new QGridLayout;
  grid->addWidget(MakeLabel(5014, "Group Name :"), 0, 0);
  grid->addWidget(m_pName, 0, 1);
  grid->setRowMinimumHeight(1, 10);
  grid->addWidget(MakeLabel(5015, "Background image path :"), 2, 0, 1, 3);
  grid->addWidget(m_pBackground, 3, 0, 1, 3);
  grid->addWidget(find, 4, 2);
  grid->setColumnStretch(1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addSpacing(6);
  layout->addLayout(MakeOkCancel(&m_pOk));

  connect(m_pOk, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(find, &QPushButton::clicked, this,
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
  if (const char* fault = popuprules::NameFault(name, "GROUP Name Error")) return Refuse(fault, m_pName);
  QV_cUserDB::ErrorEdit(m_pName);
  QV_cUserDB::CreateGroup(name, m_pBackground->text());
}
