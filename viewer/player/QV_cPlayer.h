#pragma once
// A player window for one channel of one DVR: it sits in a cell of the
// channel grid or on a camera element of a site map, floats as a captioned
// 780 x 480 window or fills the screen, announces its name tag while the
// mouse button is held on it, and passes the DVR's data to a data sink. A
// playback player (id + 128) with sub id 0 drives the playback: it starts it
// when bound and asks for the block of each enabled channel in turn.
// User-interface thread only.
#include <QPoint>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "QV_cRegedit.h"
#include "player/player_menu.h"

class QV_cMapElement;
class QV_cSpy;  // opaque to the player: handed back to the data sink
class QV_cUserInfo;

// What the data sink gets with a playback channel table.
struct QV_sChannelTableData {
  int nSearchCount = 0;
  LPARAM reply = 0;  // the reply: 128-byte header and payload
};

class QV_cPlayer : public QWidget, public QV_cRegedit {
 public:
  // Receives the data: (pasor, reply) for data, (0, QV_sChannelTableData*)
  // for a playback channel table.
  using DataSink = void (*)(WPARAM, LPARAM);

  static constexpr int kPlaybackId = 128;  // ids from here on are playback players
  static constexpr QSize kFloatSize{780, 480};
  static constexpr int kNameTagDelayMs = 700;

  explicit QV_cPlayer(QWidget* parent = nullptr);
  ~QV_cPlayer() override;

  int GetID() const { return m_nID; }
  int GetSubID() const { return m_nSubID; }
  int GetOrder() const { return m_nOrder; }
  int GetStatus() const { return m_nStatus; }
  QV_cUserInfo* GetInfo() const { return m_pInfo; }
  QV_cMapElement* GetMap() const { return m_pMap; }
  void SetOrder(int order) { m_nOrder = order; }
  void SetMap(QV_cMapElement* element) { m_pMap = element; }
  void SetSearchCount(int count) { m_nSearchCount = count; }
  void SetPasor(QV_cSpy* pasor) { m_pPasor = pasor; }
  // Told about the player's size (UM_VIEW_RESIZED) and moves (UM_PLAYER_MOVED).
  void SetControl(MessageWindow* control) { m_pControl = control; }
  void SetCBFunction(DataSink sink) { m_pfnCallback = sink; }
  void SetDeleyTime(int delay);

  void InitDlg(int id, int subId, int order);
  // Binds the DVR; a playback player with sub id 0 starts the playback of
  // its enabled channels at the DVR's playback start time.
  void SetInfo(QV_cUserInfo* site);
  void OnReceiveData() {}
  void SaveDummy() {}
  // Leaves the bus and hides for good.
  void DeletePlayer();
  // Fills the screen, unless four cells are picked: then the grid shows them.
  void ShowMaxied();
  // Back into its cell from floating or maximised; from its cell, floating.
  void ShowReturn();
  void OnCommand(int command);
  // The menu it shows now.
  QV_cMenuItems MenuItems() const;

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;

 private:
  player_menu::Placement Placement() const { return player_menu::Placement(m_nStatus); }
  void ReturnToCell();
  void ShowNameTag();
  int ChannelNumber() const;  // 1-based channel of the DVR
  void OnSearchData(WPARAM w, LPARAM l);
  void OnShowDvrWindows(WPARAM w, LPARAM l);

  int m_bHold = 0;
  int m_nID = -1;
  int m_nSubID = -1;
  int m_nOrder = -1;
  QPointer<QWidget> m_pParent;
  int m_nStatus = 0;  // 0 in its cell, 1 floating, 2 maximised
  QPoint m_ptFloat{-2222, -2222};
  QV_cMapElement* m_pMap = nullptr;
  QV_cSpy* m_pPasor = nullptr;
  MessageWindow* m_pControl = nullptr;
  QV_cUserInfo* m_pInfo = nullptr;
  int m_nSearchCount = 0;
  DataSink m_pfnCallback = nullptr;
  int m_nPrevDelay = -1;
  int m_nDelayDiff = 0;
  int m_bFirstData = 1;
  QTimer m_NameTagTimer;
  QTimer m_NextTimer;  // asks for the next playback second
};
