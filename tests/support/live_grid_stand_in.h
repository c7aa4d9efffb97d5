#pragma once
// The grid view's part, for the tests and benchmarks of live video: when a
// site asks for its windows (UM_ADD_DVR_WINDOWS) it makes a live video window
// for each channel, side by side in cells of `cell` (the first one
// uncovered), shows them (a hidden window draws no picture), hands each its
// channel's stream and, when an audio window is given, its sound.
#include <QRect>
#include <QSize>
#include <QWidget>
#include <memory>
#include <vector>

#include "QV_cRegedit.h"
#include "QV_cUserInfo.h"
#include "audio/QV_cWaveWnd.h"
#include "qv_messages.h"
#include "window/QV_c264Wnd.h"

class LiveGridStandIn : public QWidget, public QV_cRegedit {
 public:
  explicit LiveGridStandIn(QSize cell, QV_cWaveWnd* wave = nullptr) : cell_(cell), wave_(wave) {
    resize(2 * cell.width(), 2 * cell.height());
    show();
    OnInitDialog();
  }
  ~LiveGridStandIn() override {
    for (auto& wnd : windows) wnd->SetWaveWnd(nullptr);
  }
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    if (msg != UM_ADD_DVR_WINDOWS || lParam == 0 || wParam >= WPARAM(QV_cUserInfo::kPlaybackSel)) return 0;
    auto* site = FromParam<QV_cUserInfo>(lParam);
    for (int n = 0; n < site->GetVideoChCount(0); ++n) {
      auto wnd = std::make_unique<QV_c264Wnd>(this);
      wnd->SetLive();
      wnd->SetInfo(site);
      wnd->InitWnd(0);
      wnd->SetSubID(site->GetChID(0, n));
      wnd->SetTitle(QString("%1 [CH %2]").arg(site->m_strName).arg(site->GetChID(0, n) + 1));
      wnd->InitEnvironment(site->GetID(), QString(KARV_PROGRAM_DIR) + "/");
      wnd->setGeometry(QRect(QPoint(n % 2 * cell_.width(), n / 2 * cell_.height()), cell_));
      wnd->show();
      wnd->SetType(QV_c264Wnd::kStreamMode, this);
      if (wave_) wnd->SetWaveWnd(wave_);
      site->Set264_Live(wnd.get(), n);
      windows.push_back(std::move(wnd));
    }
    return 0;
  }
  std::vector<std::unique_ptr<QV_c264Wnd>> windows;

 private:
  const QSize cell_;
  QV_cWaveWnd* const wave_;
};
