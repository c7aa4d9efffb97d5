#pragma once
// How the program tells the operator what the libraries report: each notice
// is a message box with the application's title, its text shown as plain
// text (it may carry names from the database or a DVR). The box belongs to
// the main window, which outlives every window a message may close, and it
// runs no event loop of its own: it is shown, modal to the application, and
// frees itself when the operator closes it, so no handler ever runs nested
// under a notice. A notice never hides another box still open (a notice or
// a question): it stands aside.
// Tests put their own hooks in place of these.
namespace operator_notices {

void Install();
// Whether a notice box is open: what the program has to say at start-up
// is read before the log-on dialog opens over it (user-interface thread).
bool AnyOpen();

}  // namespace operator_notices
