#pragma once
// The channel choice of the Live and Search pages: 16 toggle buttons bound
// to a site's live channel flags (live mode) or playback channel flags
// (playback mode). A press flips the flag through the button's own toggle,
// and only while the site allows it: live channels while the report
// connection is up without live video (status 2 or 12), playback channels
// while no playback runs. Channels the DVR does not have stay disabled.
//
// User-interface thread only. The owner rebinds it (SetUserInfo) whenever
// its site changes and unbinds it (null) before the site goes.
#include <QWidget>

#include "QV_cDrawObject.h"
#include "QV_cRegedit.h"

class QV_cButton;
class QV_cUserInfo;

class QV_c16Panel : public QWidget, public QV_cRegedit, public QV_cDrawObject {
 public:
  static constexpr int kChannels = 16;

  explicit QV_c16Panel(QWidget* parent = nullptr);
  ~QV_c16Panel() override;

  // mode 0 live, 1 playback; a null site unbinds and disables every button.
  void SetUserInfo(QV_cUserInfo* site, int mode);

  LRESULT OnMessage(UINT, WPARAM, LPARAM) override { return 0; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void OnInitDialog();

  QV_cButton* m_pBtnChannel[kChannels] = {};
};
