/*
 * DVR pop-up. The constructor lays out the shared DvrEntryFields grid and puts Modify in row 1,
 * column 2. OnPopupInit finds the site, repairs its map row, and reads the background and the
 * stored fields into m_strDvrData. It then shows them read-only. OnModify asks for confirmation,
 * disconnects the DVR and unlocks the fields. OK validates the typed entry against the stored one
 * and stores the background. Only in editing mode does it send the seven new fields as
 * UM_CHANGE_DVR.
 */
#include "QV_cPop_003.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "QV_cMultiLanguage.h"
#include "QV_cUserDB.h"
#include "dvr_entry_fields.h"
#include "qv_messages.h"
#include "site_text.h"
#include "store_tr.h"

// m_pFields is built in the initializer list because the constructor body adds to its grid
// straight away.
QV_cPop_003::QV_cPop_003(QWidget* owner) : PopupDialog(owner), m_pFields(std::make_unique<DvrEntryFields>(this)) {
  setWindowTitle(Tr("Configuration"));
  m_pModify = MakeButton(5003, "Modify");
  m_pFields->grid->addWidget(m_pModify, 1, 2);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(m_pFields->grid);
  layout->addSpacing(6);
  layout->addLayout(MakeOkCancel(&m_pOk));
  connect(m_pOk, &QPushButton::clicked, this, [this] { OnOK(); });
  connect(m_pModify, &QPushButton::clicked, this, [this] { OnModify(); });
  connect(m_pFields->find, &QPushButton::clicked, this,
          [this] { FindBackground(m_pFields->background, m_pOk, "Plz.. Characters length is under 245"); });
}

// The destructor is defined here, where DvrEntryFields is a complete type, so that the unique_ptr
// can delete it.
QV_cPop_003::~QV_cPop_003() = default;

// Editing mode has no flag of its own: it is read from whether the kind choice is enabled.
bool QV_cPop_003::Modifying() const { return m_pFields->kind->isEnabled(); }

void QV_cPop_003::ShowModel(const QString& model, bool olderToo) {
  QComboBox* kind = m_pFields->kind;
  kind->clear();
  kind->addItems(popuprules::OfferedModels());
  // Example: a stored model "X" that is not offered is appended when olderToo is set. In OnModify
  // the list is rebuilt without it, findText gives -1, nothing is selected, and OK then asks for a
  // kind.
  if (olderToo && kind->findText(model) < 0) kind->addItem(model);
  kind->setCurrentIndex(kind->findText(model));  // none for an older model that cannot be chosen
}

void QV_cPop_003::OnPopupInit(LPARAM parameter) {
  const QString* key = FromParam<QString>(parameter);
  // With no key, or when Allowed refuses, the pop-up stays hidden.
  if (!key || !Allowed(0)) return;
  m_strNID = *key;
  // The DVR's map row holds its name and background: made when an address
  // book written elsewhere lacks it.
  const QV_cUserInfo* site = QV_cUserDB::FindSite(m_strNID, nullptr, nullptr);
  QString why = Tr("The DVR is no longer in the address book.");
  // A missing site and a failed repair both refuse; the repair may have replaced why with its own
  // reason.
  if (!site || !QV_cUserDB::RepairElementsOf(site, 0, &why)) return RefuseOpening(why);
  QString name;
  const QString path = QV_cUserDB::GetBGImgPath(m_strNID, &name);
  if (path == QV_cUserDB::kMapDbError) return RefuseOpening(Tr("The site database is not open."));
  // Clearing the fields first keeps any value GetDvrInfo does not write from carrying over from
  // the previous DVR.
  for (QString& field : m_strDvrData) field.clear();
  QV_cUserDB::GetDvrInfo(m_strNID, m_strDvrData);
  m_strName = name;

  setWindowTitle(m_strName);
  m_pFields->background->setText(popuprules::NormalizePath(path));
  m_pOk->setEnabled(true);
  m_pFields->group->setText(m_strDvrData[0]);
  m_pFields->name->setText(m_strName);
  m_pFields->address->setText(m_strDvrData[1]);
  m_pFields->port->setText(m_strDvrData[2]);
  m_pFields->userId->setText(m_strDvrData[3]);
  m_pFields->password->clear();
  m_pFields->confirm->clear();
  m_pFields->password->setPlaceholderText(QString());
  // Element 5 holds the stored kind code, which GetDvrKind_s turns into the model text shown.
  ShowModel(QV_cUserDB::GetDvrKind_s(m_strDvrData[5]), true);
  // Any nonzero number in element 6 checks the box.
  m_pFields->autoConnect->setChecked(sitetext::ToInt(m_strDvrData[6]) != 0);
  m_pFields->SetEditable(false);
  m_pModify->setEnabled(true);
  PlaceCentred();
  m_pModify->setFocus();
}

void QV_cPop_003::ForgetPasswords() {
  m_pFields->password->clear();
  m_pFields->confirm->clear();
}

void QV_cPop_003::OnModify() {
  if (!Allowed(0)) return;
  const QString text = QString("%1\n\n %2").arg(Tr("If DVR is connected to K'ARV, it will be disconnected."),
                                               Tr("Are you sure you wish to continue?"));
  if (!QV_cUserDB::AskConfirm(Tr("Disconnect"), text)) return;
  QString name = m_strName;
  QString key = m_strNID;
  // The disconnect is sent before the visibility check, so it happens even if editing does not
  // follow.
  QV_cUserDB::QVMessage(UM_DISCONNECT_BY_KEY, AsWParam(&name), AsLParam(&key));
  if (!isVisible()) return;  // hidden meanwhile: the next show starts read-only again

  ShowModel(m_pFields->kind->currentText(), false);
  m_pFields->SetEditable(true);
  m_pFields->password->setPlaceholderText(Tr("Leave blank to keep"));
  m_pModify->setEnabled(false);
  m_pFields->name->setFocus();
}

void QV_cPop_003::OnOK() {
  if (!Allowed(0)) return;
  const popuprules::DvrEntry stored{m_strName,        m_strDvrData[1], m_strDvrData[2], m_strDvrData[3],
                                    m_strDvrData[4], m_strDvrData[4]};
  const popuprules::DvrEntry typed = m_pFields->Typed();
  if (const auto fault = popuprules::CheckDvrEntry(typed, &stored)) {
    Refuse(fault->text, m_pFields->Edit(fault->field));
    return;
  }
  const bool modifying = Modifying();
  // A current index of -1 means an older model is still selected, and it cannot be stored again.
  if (modifying && m_pFields->kind->currentIndex() < 0) {
    QV_cUserDB::ShowNotice(Tr("Choose the DVR kind."));
    m_pFields->kind->setFocus();
    return;
  }

  QString path = m_pFields->background->text();
  // The background is stored before the change message, so it stays stored even if the change is
  // refused.
  QV_cUserDB::SetBGImgPath(m_strNID, path);
  if (m_bShownMap) QV_cUserDB::QVMessage(UM_BG_IMAGE_CHANGED, 0, AsLParam(&path));
  if (!modifying) {
    hide();
    return;
  }
  const std::optional<int> port = popuprules::ParsePort(typed.port);
  QString key = m_strNID;
  QString fields[7] = {typed.name,
                       typed.address,
                       port ? QString::number(*port) : typed.port,  // an unchanged stored port stays as it is
                       typed.userId,
                       popuprules::ResultingPassword(typed, &stored),
                       m_pFields->kind->currentText(),
                       m_pFields->autoConnect->isChecked() ? "1" : ""};
  // The seven fields run in the order name, address, port, user ID, password, kind text, automatic
  // connection. This differs from m_strDvrData, which starts with the group. The array is passed
  // by address.
  QV_cUserDB::QVMessage(UM_CHANGE_DVR, AsWParam(&key), AsLParam(fields));
}
