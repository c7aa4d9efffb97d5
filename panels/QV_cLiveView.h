#pragma once
// The "Live" page of the side panel, for the site selected in the tree or
// by a focused live video window: live video on and off, the shared volume,
// live recording, the channel choice, the audio-channel pop-up request, and
// the camera pad that steers a PTZ camera while a button is held (the
// release of any image button stops it).
//
// Everything arrives over the bus. The Search page carries buttons with the
// same numbers: connect, disconnect and the audio request act only while
// this page is visible; the volume buttons act from either page (only here).
// While nobody is logged on the page holds no site, so it sends nothing; at
// the next log-on it takes the site the panel has selected again, with the
// camera it steered before the log-out when that is the same site.
//
// User-interface thread only. The page never owns its site: a site that the
// site database frees is dropped first.
#include <QBrush>
#include <QPen>
#include <QPoint>
#include <QWidget>

#include "QV_cDrawObject.h"
#include "QV_cRegedit.h"

class QCheckBox;
class QV_c16Panel;
class QV_cButton;
class QV_cUpdateData;
class QV_cUserInfo;

class QV_cLiveView : public QWidget, public QV_cRegedit, public QV_cDrawObject {
 public:
  explicit QV_cLiveView(QV_cUpdateData* data, QWidget* parent = nullptr);
  ~QV_cLiveView() override;

  QV_cUserInfo* GetDvr() const { return m_pDvr; }
  // PTZ capability of the target camera as last read; 0 = none.
  int GetPtz() const { return m_nPtz; }

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void OnInitDialog();
  // Takes a site (null: none); nobody logged on leaves none.
  void SetDvr(QV_cUserInfo* site);
  void OnLogOnChanged(bool loggedOn);
  // Enables the controls for the site's state; focus {window id, channel}
  // makes that channel the PTZ target.
  void Refresh(const QPoint* focus = nullptr);
  void SetPtzTarget(int camera);
  // Sends a line on the site's report connection.
  void SendToDvr(const std::string& line);
  void OnConnect();
  void OnDisconnect();
  void OnVolume(int delta);
  void OnRecordBox(bool checked);
  bool SiteConnected() const;
  void DrawValueBar(QPainter& painter, int y, const int* value);

  QV_cUpdateData* m_pUpdateData;
  QV_cUserInfo* m_pDvr = nullptr;
  QV_cButton* m_pBtnConnect = nullptr;
  QV_cButton* m_pBtnDisconnect = nullptr;
  QV_cButton* m_pBtnVolDown = nullptr;
  QV_cButton* m_pBtnVolUp = nullptr;
  QV_cButton* m_pBtnLens[4] = {};  // zoom left, zoom right, focus left, focus right
  QV_cButton* m_pBtnPtz[8] = {};
  QV_cButton* m_pBtnCenter = nullptr;
  QV_cButton* m_pBtnAudio = nullptr;
  QCheckBox* m_pCheckSave = nullptr;
  const int* m_pZoomValue = nullptr;
  const int* m_pFocusValue = nullptr;
  int m_nPtz = 0;
  int m_nPtzCamera = -1;  // camera of the PTZ target; -1 none
  QV_c16Panel* m_pChannelPanel = nullptr;
  // The panel's selection as last broadcast, logged on or not: {group, DVR or -1}.
  QPoint m_selected{0, -1};
  // What the page showed when the operator logged out.
  QV_cUserInfo* m_pLoggedOutDvr = nullptr;
  int m_nLoggedOutCamera = -1;
};
