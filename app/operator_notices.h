#pragma once
// How the program tells the operator what the libraries report: each notice
// is a message box with the application's title, its text shown as plain
// text (it may carry names from the database or a DVR). The box belongs to
// the main window, which outlives every window a message may close, and it
// runs no event loop of its own: it is shown, modal to the application, and
// frees itself when the operator closes it, so no handler ever runs nested
// under a notice. Notices cascade, each a step down and right of the last
// one still open, wholly on the screen, and never over an open question.
// Tests put their own hooks in place of these.
#include <QPoint>
#include <QRect>
#include <optional>
#include <vector>

namespace operator_notices {

void Install();
// Whether a notice box is open: what the program has to say at start-up
// is read before the log-on dialog opens over it (user-interface thread).
bool AnyOpen();

// Where a new notice box goes (its frame's top left): a step down and right
// of the last notice still open, else where it stands (centred on the main
// window); back to the top left of area when the next step would leave it;
// on, step by step, while it would lie over one of questions.
QPoint NoticePlace(const QRect& area, const QRect& box, std::optional<QPoint> lastNotice,
                   const std::vector<QRect>& questions);

}  // namespace operator_notices
