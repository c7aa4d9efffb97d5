#pragma once
// The event detail pane under the event log: the DVR's name and a grid of 16
// channels by five event kinds (motion, video loss, alarm input, alarm
// output, recording), each cell the kind's status picture, "on" where the
// channel's bit is set. The event manager is its only sender: UM_SHOW_EVENT
// hands it a name and a heap event record, which the view then owns.
// User-interface thread only.
#include <QFont>
#include <QWidget>
#include <memory>

#include "QV_cDrawObject.h"
#include "QV_cRegedit.h"
#include "protocol/dvr_replies.h"

class QV_cEventView : public QWidget, public QV_cRegedit, public QV_cDrawObject {
 public:
  explicit QV_cEventView(QWidget* parent = nullptr);
  ~QV_cEventView() override;

  // Joins the bus and makes the header font.
  void OnInitDialog();
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  const QString& DvrName() const { return m_strDvrName; }
  const QV_SDVR_REPORT* Event() const { return m_pEvent.get(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  // UM_SHOW_EVENT: takes record (may be null); an empty name clears the pane.
  LRESULT OnShowEvent(const QString* name, QV_SDVR_REPORT* record);
  void DrawGrid(QPainter& painter);
  void DrawHeader(QPainter& painter);
  void DrawEvent(QPainter& painter);

  QString m_strDvrName;
  std::unique_ptr<QV_SDVR_REPORT> m_pEvent;
  QFont m_hFont;
};
