#include "setting_window_fixture.h"

#include <QTest>

#include "../dvrsetup/setting_socket_fixture.h"
#include "QV_cUserDB.h"
#include "config_layout.h"
#include "qv_messages.h"
#include "ui_thread.h"
#include "wait_for.h"

SettingWindowFixture::SettingWindowFixture(int channels, bool pal) : sim(Config(channels, pal)) {
  sim.Start();
  const QString administrator[] = {"operator", "", "0"};
  QV_cUserDB::SetLogOn(administrator);
  QV_cUserDB::SetNoticeHook([this](const QString& text) { m_notices.push_back(text); });
  main.Answer(UM_SEND_DVR_SECTION, [this](WPARAM w, LPARAM l) -> LRESULT {
    return window ? SendTo(window.get(), UM_SEND_DVR_SECTION, w, l) : 0;
  });
  main.Answer(UM_GET_SETTING_DVR, [this](WPARAM, LPARAM) -> LRESULT { return window ? LRESULT(AsLParam(&site)) : 0; });
  main.Answer(UM_CLOSE_DVR_SETTING, [this](WPARAM, LPARAM) -> LRESULT {
    ++closeRequests;
    window.reset();
    return 0;
  });
}

SettingWindowFixture::~SettingWindowFixture() {
  window.reset();
  // Events run while the notice hook and the log-on are still set, so the window's last posts are
  // handled as in a live session.
  RunEvents(20);  // what the window posted on its way out
  QV_cUserDB::SetNoticeHook(nullptr);
  QV_cUserDB::SetLogOff();
}

void SettingWindowFixture::Open(const QString& userId, const QString& password) {
  window = std::make_unique<QV_cPop_SettingDvr>();
  const QString environment[] = {userId, password, "127.0.0.1", QString::number(sim.SettingPort())};
  window->SetEnvironment(environment);
  // The deadlines are read only here, so a test must set `uploadAck` or `reply` before calling
  // Open.
  window->SetDeadlines(uploadAck, reply);
  window->show();
}

bool SettingWindowFixture::OpenAndLoad() {
  Open();
  // The tab bar is enabled only once the session is ready, so this also waits for the version
  // reply after the block.
  return WaitUntil([this] { return window && window->DvrInfo() && window->Tabs()->tabBar()->isEnabled(); });
}

bool SettingWindowFixture::WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  return WaitFor(done, timeoutMs);
}

bool SettingWindowFixture::WaitForPacket(int opcode, int count) {
  return WaitUntil([&] {
    int received = 0;
    // Counts every packet received since the simulator started, so `count` must include earlier
    // packets of the same opcode.
    for (const auto& packet : sim.ReceivedPackets()) received += packet.header.opcode == opcode ? 1 : 0;
    return received >= count;
  });
}

const std::vector<QString>& SettingWindowFixture::Notices() {
  RunEvents(10);
  return m_notices;
}

void SettingWindowFixture::ClickTab(QTabBar* bar, int i) {
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
}

std::vector<std::uint8_t> SettingWindowFixture::DvrSection(int code) const {
  const std::vector<std::uint8_t> block = sim.SettingBlock();
  const auto section = dvrsetting::SectionBytes(*dvrsetting::LayoutOfBlock(block), std::span(block), code);
  // The section is copied out because the span points into the local `block`, which goes when this
  // returns.
  return {section.begin(), section.end()};
}

std::vector<std::vector<std::uint8_t>> SettingWindowFixture::Uploads(int code) const {
  std::vector<std::vector<std::uint8_t>> uploads;
  for (const auto& packet : sim.ReceivedPackets()) {
    if (packet.header.opcode == code) uploads.push_back(packet.payload);
  }
  return uploads;
}
