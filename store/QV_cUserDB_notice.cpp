// How the store reaches the operator without owning a window: texts go to a
// hook on the user-interface thread, questions to a hook that answers there.
#include <QApplication>
#include <QMessageBox>
#include <QtGlobal>

#include "QV_cUserDB.h"
#include "ui_thread.h"

namespace {

std::mutex g_hookMutex;
QV_cUserDB::NoticeHook g_notice;
QV_cUserDB::ConfirmHook g_confirm;

bool AskWithMessageBox(const QString& title, const QString& text) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
  // Questions carry names from the database: never read as markup. The box
  // runs a nested event loop, in which any handler may close the window the
  // operator was using: it belongs to the main window, which stays.
  QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Ok | QMessageBox::Cancel,
                  QV_cUserDB::GetMainWidget());
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(QMessageBox::Cancel);
  return box.exec() == QMessageBox::Ok;
}

}  // namespace

void QV_cUserDB::SetNoticeHook(NoticeHook hook) {
  std::lock_guard lock(g_hookMutex);
  g_notice = std::move(hook);
}

void QV_cUserDB::SetConfirmHook(ConfirmHook hook) {
  std::lock_guard lock(g_hookMutex);
  g_confirm = std::move(hook);
}

void QV_cUserDB::ShowNotice(const QString& text) {
  PostToUiThread([text] {
    NoticeHook hook;
    {
      std::lock_guard lock(g_hookMutex);
      hook = g_notice;
    }
    if (hook) {
      hook(text);
    } else {
      qWarning("%s", qUtf8Printable(text));
    }
  });
}

bool QV_cUserDB::AskConfirm(const QString& title, const QString& text) {
  if (!IsUiThread()) return false;  // a worker never waits for the operator
  ConfirmHook hook;
  {
    std::lock_guard lock(g_hookMutex);
    hook = g_confirm;
  }
  return hook ? hook(title, text) : AskWithMessageBox(title, text);
}
