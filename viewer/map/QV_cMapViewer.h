#pragma once
// The site-map viewer: the top map (one element per group), a group's map
// (one element per DVR) or a DVR's map (16 sensors, 4 control outputs, 16
// cameras), drawn over its background picture with status icons. Double
// click opens a group or DVR, right click offers the map's menus, and an
// operator who holds Ctrl moves elements and turns camera previews.
//
// The elements belong to the site database object: the data facade loads a
// map into its element array inside the UM_GET_MAP_INFO broadcast and names
// the array with UM_MAP_ELEMENTS; the viewer only reads it. On a DVR's map
// the grid view lays that DVR's live windows onto the camera elements
// (m_pUserInfo and m_pArrMap are read by it). While the map is edited those
// windows are hidden and captured pictures stand in for them.
//
// A site element names its DVR by key and a group element its group by
// name; both are looked up when used, never taken from the element's
// position. User-interface thread only.
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "QV_cRegedit.h"
#include "QV_cUserDB.h"

class QV_cUserInfo;

class QV_cMapViewer : public QWidget, public QV_cRegedit {
 public:
  static constexpr int kCtrlPollMs = 50;
  static constexpr int kCtrlKey = 17;  // the key number OnKeyUp acts on

  // Edit modes.
  enum { kIdle = 0, kArmed = 1, kDragging = 2, kTurning = 3 };

  explicit QV_cMapViewer(QWidget* parent = nullptr);
  ~QV_cMapViewer() override;

  // Dialog initialisation: joins the bus, asks for the element array and
  // starts the Ctrl poll.
  void OnInitDialog();

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // Menu commands (site_menu::Command); each checks the operator's rights.
  void OnCommand(int id);
  // Kept for the library's interface; not bound to key events. Key 17
  // (Ctrl) ends editing as releasing Ctrl does.
  void OnKeyUp(int key);
  void OnKeyDown(int) {}

  // Where the poll reads whether Ctrl is held, besides the viewer's own key
  // events (default: Ctrl pressed in one of this program's windows).
  void SetCtrlSource(std::function<bool()> source) { m_CtrlSource = std::move(source); }

  // State, for the grid view and tests.
  int EditMode() const { return m_nEditMode; }
  int Dragged() const { return m_nDragged; }
  int Chosen() const { return m_nChosen; }
  // The context menu opened last while it is open (null otherwise).
  QMenu* OpenMenu() const { return m_pMenu; }

  QV_cUserInfo* m_pUserInfo = nullptr;                // the DVR whose map is shown
  QV_cUserDB::QV_cMapElementArray* m_pArrMap = nullptr;  // the shown map's elements

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // What an element stands for, found by its key or group name.
  struct Target {
    bool found = false;
    int group = -1;
    int dvr = -1;  // -1 for a group element
    QV_cUserInfo* site = nullptr;
  };
  Target Resolve(int e) const;
  bool IsGroupElement(int e) const;
  QV_cMapElement* Element(int e) const;
  int ElementCount() const;
  // Whether element e is drawn and hit (a 4-channel DVR hides some).
  bool Counts(int e) const;
  bool OnSiteMap() const { return m_pUserInfo != nullptr; }
  int IconOf(int e) const;

  // Loading and messages.
  void OnReturnPlayer(MessageWindow* wnd);
  void OnSelectionInfo(QV_cUserInfo* site, int group);
  void OnSelectDvr(int group, int dvr);
  void LoadBackground(const QString& stored);

  // Edit mode.
  bool CtrlHeld() const;
  void PollCtrl();
  void BeginEdit();
  void EndEdit();
  void RefreshCursor();
  void MoveCameraWindow(int e);

  // Menus and commands.
  void OpenContextMenu(QPoint at);
  void ShowMenu(int submenu, int status, QPoint at);
  void OpenElement(int e);
  void TreeCommand(int command, int group, int dvr);

  int m_nMapGroup = 0;
  int m_nGroup = 0;
  int m_nDvr = -1;
  int m_nDragged = -1;
  int m_nEditMode = kIdle;
  int m_nChosen = -1;
  QImage m_pBgImage;
  QTimer m_Timer;
  bool m_bCtrlKey = false;  // from this viewer's key events
  std::function<bool()> m_CtrlSource;
  QPointer<QMenu> m_pMenu;
};
