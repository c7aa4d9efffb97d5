#pragma once
// A three-line name tag near the mouse pointer: green text on black, centred
// above the pointer and kept 10 pixels inside the main window (the parent's
// window, else the screen). It hides after ten seconds or on
// UM_HIDE_NAME_TAG. User-interface thread only.
#include <QFont>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "QV_cRegedit.h"

class QV_cNewCaption : public QWidget, public QV_cRegedit {
 public:
  static constexpr int kShowMs = 10000;
  static constexpr int kHeight = 150;

  explicit QV_cNewCaption(QWidget* parent = nullptr);
  ~QV_cNewCaption() override;

  void SetNameTag(const QString& line1, const QString& line2, const QString& line3);
  void SetNameTag(const QString* lines);  // three lines
  const QFont& GetNameTagFont() const { return m_hFont; }
  // Shows the three lines at the pointer.
  void OnShowMessage(const QString* lines, LPARAM);

  // Where a tag whose widest line is widest pixels goes for a pointer at
  // pointer, inside mainWindow (all in screen coordinates).
  static QRect NameTagRect(const QPoint& pointer, int widest, const QRect& mainWindow);

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  const QString& Line(int i) const { return m_strLine[i]; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QRect MainWindowRect() const;

  QString m_strLine[3];
  QFont m_hFont;  // 48-pixel bold
  QTimer m_Timer;
};
