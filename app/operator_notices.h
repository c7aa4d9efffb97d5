#pragma once
// How the program tells the operator what the libraries report: each notice
// is a message box over the active window with the application's title, its
// text shown as plain text (it may carry names from the database or a DVR).
// Tests put their own hooks in place of these.
namespace operator_notices {

void Install();

}  // namespace operator_notices
