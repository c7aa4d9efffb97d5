#include "operator_notices.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

#include <algorithm>
#include <vector>

#include "QV_cUserDB.h"

namespace operator_notices {

namespace {

// How far a new box steps down and right while it lies over an open one.
constexpr int kStep = 32;

std::vector<QPointer<QMessageBox>> s_open;  // the notices shown; null once closed (user-interface thread)

// Whether at overlaps a message box on screen other than box: a notice of
// ours or a question (which runs its own event loop, so nothing of ours
// knows it).
bool OverlapsAnOpenBox(const QMessageBox* box, const QRect& at) {
  const auto widgets = QApplication::topLevelWidgets();
  return std::any_of(widgets.begin(), widgets.end(), [&](const QWidget* w) {
    const auto* other = qobject_cast<const QMessageBox*>(w);
    return other && other != box && other->isVisible() && other->frameGeometry().intersects(at);
  });
}

// Boxes centre on the main window, so a new one would lie over a box still
// open and hide it, whatever their sizes: it steps aside until it overlaps none.
void StepAside(QMessageBox* box) {
  QRect at = box->frameGeometry();
  while (OverlapsAnOpenBox(box, at)) at.translate(kStep, kStep);
  box->move(at.topLeft());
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
