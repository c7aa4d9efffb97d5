/*
 * Builds the DVR entry controls in a pop-up, numbers them with the template's control IDs, and
 * lays them out in a grid of labels and fields. It then reads the typed entry out as a
 * popuprules::DvrEntry, which the rules check. It also maps a faulty field back to its edit and
 * switches the typed fields between editable and read-only or clears them.
 */
#include "dvr_entry_fields.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "QV_cMultiLanguage.h"
#include "popup_dialog.h"

namespace {
// The DVR's names, user ID and password fit its own fields.
constexpr int kMaxEntryText = 20;
}  // namespace

DvrEntryFields::DvrEntryFields(PopupDialog* dialog) : grid(new QGridLayout) {
  // A maxLength of 0 or less sets no limit, which is what the address and background edits get.
  auto edit = [dialog](int id, int maxLength = 0) {
    auto* e = dialog->MakeControl<QLineEdit>(id);
    if (maxLength > 0) e->setMaxLength(maxLength);
    return e;
  };
  group = edit(5022, kMaxEntryText);
  PopupDialog::SetReadOnly(group, true);
  name = edit(5023, kMaxEntryText);
  kind = dialog->MakeControl<QComboBox>(5004);
  kind->addItems(popuprules::OfferedModels());
  address = edit(5024);
  port = edit(5025, 5);
  // The validator admits only digits, and the maximum length of 5 caps the length. The range of 1
  // to 65534 is still left to popuprules::ParsePort.
  port->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), port));
  settingPort = edit(5029);
  PopupDialog::SetReadOnly(settingPort, true);
  // With no focus policy, Tab passes over the setting port, which only ever shows the command port
  // plus one.
  settingPort->setFocusPolicy(Qt::NoFocus);
  userId = edit(5026, kMaxEntryText);
  password = edit(5027, kMaxEntryText);
  confirm = edit(5028, kMaxEntryText);
  for (QLineEdit* secret : {password, confirm}) secret->setEchoMode(QLineEdit::Password);
  autoConnect = dialog->MakeControl<QCheckBox>(5041, QV_cMultiLanguage::GetTrans("Auto Connection"));
  background = edit(5021);
  PopupDialog::SetReadOnly(background, true);
  find = dialog->MakeButton(5001, "Find");

  // Every change to the port rewrites the setting port: "8000" shows "8001", and anything that is
  // not a valid port shows empty. The lambda reaches settingPort through this, so the struct must
  // outlive the port edit.
  QObject::connect(port, &QLineEdit::textChanged, settingPort,
                   [this](const QString& text) { settingPort->setText(popuprules::SettingPortText(text)); });

  // Each row puts its label in column 0 and its field in column 1.
  const struct {
    int labelId;
    const char* text;
    QWidget* field;
  } rows[] = {
      {5030, "Group Name :", group}, {5031, "DVR Name :", name},   {5032, "DVR Kind :", kind},
      {5033, "DVR URL :", address},  {5034, "Port Number :", port}, {5035, "DVR Port :", settingPort},
      {5036, "User ID :", userId},   {5037, "Password :", password}, {5038, "Confirm :", confirm},
  };
  int row = 0;
  for (const auto& r : rows) {
    grid->addWidget(dialog->MakeLabel(r.labelId, r.text), row, 0);
    grid->addWidget(r.field, row, 1);
    // The log-in fields stand apart from the connection fields.
    if (r.field == settingPort) grid->setRowMinimumHeight(++row, 8);
    // With the extra step after settingPort, rows 0 to 5 hold group through settingPort, row 6 is
    // an 8-pixel gap, and userId, password and confirm take rows 7 to 9.
    ++row;
  }
  // Continuing from row 10: the check box is in row 10, a gap is in row 11, the label spans all
  // three columns in row 12, and row 13 holds the background edit over columns 0 and 1 with Find
  // in column 2.
  grid->addWidget(autoConnect, row++, 1);
  grid->setRowMinimumHeight(row++, 8);
  grid->addWidget(dialog->MakeLabel(5039, "Background image path :"), row++, 0, 1, 3);
  grid->addWidget(background, row, 0, 1, 2);
  grid->addWidget(find, row, 2);
  grid->setColumnStretch(1, 1);
  grid->setColumnMinimumWidth(1, 220);
}

// The values follow DvrEntry's declaration order. The group, the model, the check box and the
// background are not part of the typed entry.
popuprules::DvrEntry DvrEntryFields::Typed() const {
  return {name->text(), address->text(), port->text(), userId->text(), password->text(), confirm->text()};
}

// There is no case for the confirmation, so a password fault points at the password edit. A value
// outside the five cases falls through to the name edit.
QLineEdit* DvrEntryFields::Edit(popuprules::DvrField field) const {
  switch (field) {
    case popuprules::DvrField::Name:
      return name;
    case popuprules::DvrField::Address:
      return address;
    case popuprules::DvrField::Port:
      return port;
    case popuprules::DvrField::UserId:
      return userId;
    case popuprules::DvrField::Password:
      return password;
  }
  return name;
}

void DvrEntryFields::SetEditable(bool editable) {
  // Group, settingPort and background keep their read-only state whatever editable is, and the
  // Find button is not touched.
  for (QLineEdit* e : {name, address, port, userId, password, confirm}) PopupDialog::SetReadOnly(e, !editable);
  kind->setEnabled(editable);
  autoConnect->setEnabled(editable);
}

void DvrEntryFields::ClearTyped() {
  // Clearing the port also empties the setting port through the textChanged connection.
  for (QLineEdit* e : {name, address, port, userId, password, confirm}) e->clear();
}
