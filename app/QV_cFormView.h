#pragma once
// The video grid: the main window's third row. It owns every live and
// playback video window of the program and the one audio window. A DVR's
// stream start (UM_ADD_DVR_WINDOWS) creates one window per enabled channel,
// bound to the site's channel slot before the handler returns, so the first
// frame already has its window; the stream's end (status 2 or 12 for live,
// UM_PLAYBACK_STOPPED for playback) removes them.
//
// Placement: a window's index in the list decides its cell. The grid shows
// C x R cells of 720:480 aspect centred left of a 39-pixel strip (two page
// buttons and the scroll position) and scrolls by whole rows; a playback's
// new windows are paged into view, since the operator who pressed Play looks
// for them there. A window is in
// one of three places: a grid cell (child of this view), the group viewer
// (Ctrl+click group shown enlarged) or the map viewer (map mode: the map
// DVR's windows lie on its camera elements). A popped-out window has no
// parent and is left alone by every layout.
//
// Everything runs on the user-interface thread: DVR workers reach the view
// only through synchronous bus messages.
#include <QImage>
#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>
#include <vector>

#include "QV_cRegedit.h"
#include "ctrl_group.h"

class QV_c264Wnd;
class QV_cButton;
class QV_cGroupViewer;
class QV_cMapViewer;
class QV_cUserInfo;
class QV_cWaveWnd;

class QV_cFormView : public QWidget, public QV_cRegedit {
 public:
  static constexpr int kPlaybackId = 128;  // a playback window's id is the DVR id + 128

  explicit QV_cFormView(QWidget* parent = nullptr);
  ~QV_cFormView() override;

  // First update: joins the bus, makes the page buttons and the audio window.
  void OnInitialUpdate();

  // ---- operations of the main window --------------------------------------
  // Lays the grid out; windows before start that are scrolled past are hidden.
  void LayOut(int start);
  // Places the windows on the map viewer (map mode).
  void PlaceOnMap();
  void ClearSelection();
  // Deletes every video window and then the audio window.
  void Teardown();
  void SetMapViewer(QV_cMapViewer* viewer);
  int* GetMute() { return &m_bMute; }
  QV_cWaveWnd* GetWaveWnd() const { return m_pWaveWnd.get(); }
  // The main frame moved: every window is told.
  void OnFrameMoved();

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // ---- state, for the main window and tests -----------------------------
  const std::vector<std::unique_ptr<QV_c264Wnd>>& Windows() const { return m_arr264Wnd; }
  QSize Grid() const { return m_szGrid; }
  QSize CellSize() const { return m_szCell; }
  int FirstRow() const { return m_nFirstRow; }
  const std::vector<QV_c264Wnd*>& CtrlGroupMembers() const { return m_CtrlGroup.Members(); }
  QV_cGroupViewer* GetGroupViewer() const { return m_pGroupViewer.get(); }
  QV_cButton* PageButton(int i) const { return m_pBtnPage[std::size_t(i)]; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  // Messages.
  void OnAddDvrWindows(int kind, QV_cUserInfo* site);
  // A playback channel sent its last frame: its window says so.
  void OnPlaybackChannelDone(const MessageWindow* ended);
  void RemoveWindows(int id, QV_cUserInfo* site, bool playback);
  void OnSetLayout(const QPoint* division);
  void OnPage(int step);
  void OnVideoSelect(MessageWindow* wnd);
  void OnGroupToggle(MessageWindow* wnd);
  LRESULT OnShowGroup(WPARAM close);
  void OnReturnWindow(MessageWindow* wnd);
  void OnShowDvrWindows(int id, int show);

  // Helpers.
  int IndexOf(const MessageWindow* wnd) const;
  bool MapShown() const;
  void PlaceInCell(QV_c264Wnd* wnd, int visibleIndex);
  // Puts wnd on the map: on its camera element when it is the map DVR's
  // live window of channel slot n (n >= 0), else hidden.
  void PlaceOnMap(QV_c264Wnd* wnd, int n);
  void Tell(const std::vector<CtrlGroup::Notice>& notices);
  void EmptyCtrlGroup();
  void PlacePageButtons();

  QSize m_szGrid{4, 4};
  int m_bMute = 0;
  QSize m_szClient;
  QSize m_szCell;
  int m_nFirstRow = 0;
  std::vector<std::unique_ptr<QV_c264Wnd>> m_arr264Wnd;
  QPointer<QV_cMapViewer> m_pMapViewer;  // the main window's; it may go first
  QImage m_bmpBoard;
  std::array<QV_cButton*, 2> m_pBtnPage{};  // children of the view
  CtrlGroup m_CtrlGroup;
  std::array<QV_c264Wnd*, 16> m_pGroupWnd{};  // read by the group viewer
  std::unique_ptr<QV_cGroupViewer> m_pGroupViewer;
  std::unique_ptr<QV_cWaveWnd> m_pWaveWnd;
  bool m_bTornDown = false;
};
