#include "operator_notices.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

#include <algorithm>
#include <vector>

#include "QV_cUserDB.h"

namespace operator_notices {

namespace {

// How far a new box steps down and right of one that stands where it would.
constexpr int kStep = 32;

std::vector<QPointer<QMessageBox>> s_open;  // the boxes shown; null once closed (user-interface thread)

// Boxes centre on the main window, so a new one would lie exactly over a
// box still open and hide it: it steps aside until it covers none's corner.
void StepAside(QMessageBox* box) {
  QPoint at = box->pos();
  const auto taken = [&] {
    return std::any_of(s_open.begin(), s_open.end(),
                       [&](const QPointer<QMessageBox>& other) { return other && other != box && other->pos() == at; });
  };
  while (taken()) at += QPoint(kStep, kStep);
  box->move(at);
}

}  // namespace

void Install() {
  QV_cUserDB::SetNoticeHook([](const QString& text) {
    auto* box = new QMessageBox(QMessageBox::Information, QApplication::applicationName(), text, QMessageBox::Ok,
                                QV_cUserDB::GetMainWidget());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::ApplicationModal);
    std::erase_if(s_open, [](const QPointer<QMessageBox>& closed) { return closed.isNull(); });
    box->show();
    StepAside(box);
    s_open.emplace_back(box);
  });
}

bool AnyOpen() {
  return std::any_of(s_open.begin(), s_open.end(), [](const QPointer<QMessageBox>& box) { return !box.isNull(); });
}

}  // namespace operator_notices
