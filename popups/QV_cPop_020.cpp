/*
 * Builds the create-DVR pop-up around a DvrEntryFields grid with OK and Cancel below it. SetGroup
 * keeps the group number and shows the group's name. OnPopupInit clears the typed fields for each
 * request. On OK the typed entry is checked by popuprules::CheckDvrEntry, and only an entry
 * without a fault is packed into ten strings and sent as UM_CREATE_DVR.
 */
#include "QV_cPop_020.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "QV_cMultiLanguage.h"
#include "QV_cUserDB.h"
#include "dvr_entry_fields.h"
#include "qv_messages.h"

QV_cPop_020::QV_cPop_020(QWidget* owner) : PopupDialog(owner), m_pFields(std::make_unique<DvrEntryFields>(this)) {
  setWindowTitle(QV_cMultiLanguage::GetTrans("Create DVR"));
  m_pFields->autoConnect->setChecked(true);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(m_pFields->grid);
  layout->addSpacing(6);
  layout->addLayout(MakeOkCancel(&m_pOk));
  connect(m_pOk, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(m_pFields->find, &QPushButton::clicked, this,
          [this] { FindBackground(m_pFields->background, m_pOk, "Character length is under 245"); });
}

QV_cPop_020::~QV_cPop_020() = default;

void QV_cPop_020::SetGroup(int group) {
  m_nGroup = group;
  m_pFields->group->setText(QV_cUserDB::GetGroupName_s(group));
}

void QV_cPop_020::OnPopupInit(LPARAM) {
  if (!Allowed(0)) return;
  m_pFields->ClearTyped();
  m_pFields->kind->setCurrentIndex(0);  // a new entry never takes the last one's model
  m_pFields->background->setText(QV_cUserDB::kNoMapPath);
  m_pOk->setEnabled(true);
  PlaceCentred();
  m_pFields->name->setFocus();
}

void QV_cPop_020::ForgetPasswords() {
  m_pFields->password->clear();
  m_pFields->confirm->clear();
}

void QV_cPop_020::OnOK() {
  if (!Allowed(0)) return;
  const popuprules::DvrEntry typed = m_pFields->Typed();
  if (const auto fault = popuprules::CheckDvrEntry(typed, nullptr)) {
    // Refuse gets the edit of the field the fault names, not always the name edit.
    Refuse(fault->text, m_pFields->Edit(fault->field));
    return;
  }
  // The ten strings keep this fixed order for UM_CREATE_DVR. ParsePort's result is dereferenced
  // without a check, after CheckDvrEntry has returned no fault. The group goes both as its shown
  // name and as its number. Auto-connect is sent as "1" when checked and as an empty string when
  // not.
  QString entry[10] = {m_pFields->background->text(),
                       m_pFields->group->text(),
                       typed.name,
                       typed.address,
                       QString::number(*popuprules::ParsePort(typed.port)),
                       typed.userId,
                       typed.password,
                       QString::number(m_nGroup),
                       m_pFields->kind->currentText(),
                       m_pFields->autoConnect->isChecked() ? "1" : ""};
  QV_cUserDB::QVMessage(UM_CREATE_DVR, AsWParam(entry), 0);
}
