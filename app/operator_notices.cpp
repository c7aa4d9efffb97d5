#include "operator_notices.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>

#include <algorithm>

#include "QV_cUserDB.h"

namespace operator_notices {

namespace {

// How far each notice stands down and right of the one before: the title
// of every notice below stays in view.
constexpr int kStep = 32;
// Places tried on the way past the questions; ends the search when none is free.
constexpr int kMostSteps = 256;

std::vector<QPointer<QMessageBox>> s_open;  // the notices shown; null once closed (user-interface thread)

bool IsNotice(const QWidget* w) {
  return std::any_of(s_open.begin(), s_open.end(), [w](const QPointer<QMessageBox>& box) { return box == w; });
}

// The questions on screen: message boxes that are not notices (each runs its
// own event loop, so nothing of ours knows it).
std::vector<QRect> OpenQuestions() {
  std::vector<QRect> questions;
  for (const QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<const QMessageBox*>(w) && w->isVisible() && !IsNotice(w)) questions.push_back(w->frameGeometry());
  return questions;
}

void Place(QMessageBox* box) {
  std::optional<QPoint> last;
  for (const QPointer<QMessageBox>& notice : s_open)
    if (notice && notice != box) last = notice->frameGeometry().topLeft();
  const QScreen* screen = box->screen();
  if (!screen) return;
  box->move(NoticePlace(screen->availableGeometry(), box->frameGeometry(), last, OpenQuestions()));
}

}  // namespace

QPoint NoticePlace(const QRect& area, const QRect& box, std::optional<QPoint> lastNotice,
                   const std::vector<QRect>& questions) {
  QRect at = box;
  if (lastNotice) at.moveTopLeft(*lastNotice + QPoint(kStep, kStep));
  const auto overQuestion = [&] {
    return std::any_of(questions.begin(), questions.end(), [&](const QRect& q) { return q.intersects(at); });
  };
  for (int step = 0; step < kMostSteps; ++step) {
    if (!area.contains(at)) at.moveTopLeft(area.topLeft());
    if (!overQuestion()) break;
    at.translate(kStep, kStep);
  }
  if (!area.contains(at)) at.moveTopLeft(area.topLeft());
  return at.topLeft();
}

void Install() {
  QV_cUserDB::SetNoticeHook([](const QString& text) {
    auto* box = new QMessageBox(QMessageBox::Information, QApplication::applicationName(), text, QMessageBox::Ok,
                                QV_cUserDB::GetMainWidget());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::ApplicationModal);
    std::erase_if(s_open, [](const QPointer<QMessageBox>& closed) { return closed.isNull(); });
    s_open.emplace_back(box);
    box->show();
    Place(box);
  });
}

bool AnyOpen() {
  return std::any_of(s_open.begin(), s_open.end(), [](const QPointer<QMessageBox>& box) { return !box.isNull(); });
}

}  // namespace operator_notices
