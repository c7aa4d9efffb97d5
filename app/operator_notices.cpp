#include "operator_notices.h"

#include <QApplication>
#include <QMessageBox>

#include "QV_cUserDB.h"

namespace operator_notices {

void Install() {
  QV_cUserDB::SetNoticeHook([](const QString& text) {
    auto* box = new QMessageBox(QMessageBox::Information, QApplication::applicationName(), text, QMessageBox::Ok,
                                QV_cUserDB::GetMainWidget());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
  });
}

}  // namespace operator_notices
