#include "operator_notices.h"

#include <QApplication>
#include <QMessageBox>

#include "QV_cUserDB.h"

namespace operator_notices {

void Install() {
  QV_cUserDB::SetNoticeHook([](const QString& text) {
    QMessageBox box(QMessageBox::Information, QApplication::applicationName(), text, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.exec();
  });
}

}  // namespace operator_notices
