#pragma once
// The "Motion Area" page of the Event tab. For one camera channel at a time
// it lays the grid of motion cells (45 x 15 NTSC, 45 x 18 PAL) half-seen over
// a still picture from the channel's live video window; the operator marks
// cells by dragging rectangles, sets the daytime and nighttime sensitivity
// and switches detection on or off. "Apply" uploads section 111. The page
// works only while the DVR's live connection is up (the picture comes from
// the live video).
//
// The page edits a working copy of the channel's motion settings and
// compares it with the held block; an upload starts from the block's section
// as it is then and replaces only the channel's motion settings, so the
// action words the Action page keeps in the same section are never undone.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPoint>
#include <optional>
#include <vector>

#include "message_window.h"
#include "motion_edit.h"
#include "setting_page.h"

class QV_cDvrInfo;
class QV_cUserInfo;

class QV_cSett_MotionArea : public SettingPage, public MessageWindow {
 public:
  // The picture area: 354 x 239 pixels at (217, 91); cells cover (1, 1) to
  // (353, 238) of it.
  static constexpr int kAreaX = 217;
  static constexpr int kAreaY = 91;
  static constexpr int kAreaWidth = 354;
  static constexpr int kAreaHeight = 239;
  static constexpr int kBlendAlpha = 63;  // of 255: how strongly the grid covers the picture

  explicit QV_cSett_MotionArea(QWidget* parent = nullptr);
  ~QV_cSett_MotionArea() override;

  // Keeps cfg (null forgets the configuration) and fills the page for the
  // site being edited.
  void SortData(QV_cDvrInfo* cfg);
  // The DVR's state changed: hidden when it dropped below status 2, filled
  // again at status 2 or 4.
  void OnNotice();
  void CheckApply() override;
  // UM_SNAPSHOT from the live video window: a new picture.
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  QComboBox* ChannelList() const { return m_cbChannel; }
  QComboBox* DaytimeList() const { return m_cbDaytime; }
  QComboBox* NighttimeList() const { return m_cbNighttime; }
  QCheckBox* EnableCheck() const { return m_chkEnable; }
  QPushButton* SelectAllButton() const { return m_btnSelectAll; }
  QPushButton* ClearAllButton() const { return m_btnClearAll; }
  QPushButton* ReloadButton() const { return m_btnReload; }
  // The centre of cell (row, col) in page coordinates (for tests and drags).
  QPoint CellCentre(int row, int col) const;
  const MotionEdit& Work() const { return m_Work; }

 protected:
  void OnApply() override;
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  // A channel the list offers: its place among the site's enabled live
  // channels (what the live-window lookup takes) and its channel number.
  struct ChannelEntry {
    int ordinal;
    int channel;
  };

  QV_cUserInfo* Site() const;
  void Fill();
  void OnChannelChange();
  void RequestPictures();
  void StopPictures();
  void SetControlsEnabled(bool on);
  std::optional<ChannelEntry> Selected() const;
  int VideoType() const;
  double CellWidth() const;
  double CellHeight() const;
  // The cell under a page position (may lie outside the grid).
  QPoint CellAt(QPoint pos) const;
  bool CanMark() const;
  bool Dragging() const { return m_ptDragStart.x() >= 0; }
  QImage GridImage() const;
  void RepaintAll();
  // Where the hover and drag texts are drawn.
  QRect CoordinateStrip() const;
  void PaintPicture(QPainter& p);
  void PaintCoordinates(QPainter& p);

  QV_cDvrInfo* m_pDvrInfo = nullptr;
  std::vector<ChannelEntry> m_arrChannel;
  MotionEdit m_Work;
  bool m_bHasWork = false;
  QImage m_Snapshot;
  QPoint m_ptDragStart{-1, -1};
  QPoint m_ptDragNow{-1, -1};
  QPoint m_ptHover{-1, -1};
  int m_nPictureOrdinal = -1;  // live window asked for pictures

  QLabel* m_lbChannel;
  QComboBox* m_cbChannel;
  QGroupBox* m_grSensitivity;
  QLabel* m_lbDaytime;
  QComboBox* m_cbDaytime;
  QLabel* m_lbNighttime;
  QComboBox* m_cbNighttime;
  QCheckBox* m_chkEnable;
  QGroupBox* m_grArea;
  QPushButton* m_btnSelectAll;
  QPushButton* m_btnClearAll;
  QPushButton* m_btnReload;
  QWidget* m_pPicture;
};
