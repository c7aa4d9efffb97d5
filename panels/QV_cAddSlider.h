#pragma once
// The "Enable Audio" pop-up: 16 toggles showing which channel of a site is
// heard, live (mode 0) or in playback (mode 1). A press only asks for the
// change: it broadcasts UM_SELECT_AUDIO, whose first handler (the data
// facade) sets the site's audio flags before anybody else reads them; the
// pop-up then repaints its buttons with the new flags. A click on the pop-up
// outside its two button columns asks the main window to close it. The main
// window owns it, opens and closes it (UM_AUDIO_POPUP) and binds it at
// every opening.
//
// A Qt pop-up: it hides when the operator clicks elsewhere; Enter and Escape
// leave it open. User-interface thread only.
#include <QWidget>

#include "QV_cDrawObject.h"
#include "QV_cRegedit.h"

class QV_cButton;
class QV_cUserInfo;

class QV_cAddSlider : public QWidget, public QV_cRegedit, public QV_cDrawObject {
 public:
  static constexpr int kChannels = 16;

  explicit QV_cAddSlider(QWidget* parent = nullptr);
  ~QV_cAddSlider() override;

  // mode 0 live, 1 playback; a negative mode or a null site unbinds and
  // disables every button.
  void SetUserInfo(QV_cUserInfo* site, int mode);
  int GetMode() const { return m_nMode; }
  QV_cUserInfo* GetUserInfo() const { return m_pDvr; }
  // Shows the pop-up at place, given in owner's coordinates, and focuses it.
  void ShowAt(const QWidget* owner, const QRect& place);

  // Kept for callers of the original interface; nothing reads them.
  void SetDataManager(QWidget* manager) { m_pDataManager = manager; }
  void Convert(QV_cUserInfo*) {}
  int OnLostFocus() { return 0; }

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void OnInitDialog();
  void OnAudioSet(WPARAM w);

  QWidget* m_pDataManager = nullptr;
  QV_cButton* m_pBtnAudioCh[kChannels] = {};
  int m_nMode = -1;
  QV_cUserInfo* m_pDvr = nullptr;
};
