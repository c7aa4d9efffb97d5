/*
 * Builds the group pop-up's whole layout: the name row, with an optional widget in a third column,
 * a gap, the background label and path edit across all columns, and the Find button under the
 * path. This grid is stacked above the OK and CANCEL row. The ok field is filled by MakeOkCancel.
 */
#include "group_fields.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "popup_dialog.h"

GroupFields::GroupFields(PopupDialog* dialog, const char* findText, QWidget* besideName)
    : name(dialog->MakeControl<QLineEdit>(5022)),
      background(dialog->MakeControl<QLineEdit>(5021)),
      find(dialog->MakeButton(5001, findText)) {
  PopupDialog::SetReadOnly(background, true);
  // The minimum width keeps long background paths readable in the read-only edit.
  background->setMinimumWidth(380);
  auto* grid = new QGridLayout;
  grid->addWidget(dialog->MakeLabel(5014, "Group Name :"), 0, 0);
  grid->addWidget(name, 0, 1);
  // Without besideName, column 2 holds only the Find button in row 4.
  if (besideName) grid->addWidget(besideName, 0, 2);
  grid->setRowMinimumHeight(1, 10);
  grid->addWidget(dialog->MakeLabel(5015, "Background image path :"), 2, 0, 1, 3);
  grid->addWidget(background, 3, 0, 1, 3);
  grid->addWidget(find, 4, 2);
  grid->setColumnStretch(1, 1);
  // Giving the dialog as parent installs this layout as the dialog's own layout.
  auto* layout = new QVBoxLayout(dialog);
  layout->addLayout(grid);
  layout->addSpacing(6);
  // MakeOkCancel writes the OK button into ok, so ok is only valid from this line on.
  layout->addLayout(dialog->MakeOkCancel(&ok));
}
