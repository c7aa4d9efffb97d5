#pragma once
// The player's document: it holds no data (the open recording belongs to the
// view's video window); it only names the window, as an unsaved document does.
#include <QString>

class CQV_RewindDoc {
 public:
  QString GetTitle() const { return QStringLiteral("Untitled"); }
};
