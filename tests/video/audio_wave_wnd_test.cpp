// The audio window: which sound it takes, and how choice, mute, file mode and
// close start and stop it.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPoint>
#include <vector>

#include "QV_cUserDB.h"
#include "QV_cUserInfo.h"
#include "audio/QV_cWaveWnd.h"
#include "qv_messages.h"
#include "wait_for.h"

namespace {

const std::vector<std::uint8_t> kAudio(48, 0);

// Hands one packet from window id / channel to the window; true when queued.
bool Offer(QV_cWaveWnd& wave, int id, int channel, int length = 48) {
  const auto before = wave.Player()->ReceivedPackets();
  QV_sAudioData header;
  header.id = id;
  header.channel = channel;
  header.length = length;
  wave.OnMessage(UM_AUDIO_DATA, AsWParam(&header), AsLParam(kAudio.data()));
  return wave.Player()->ReceivedPackets() > before;
}

void Choose(QV_cWaveWnd& wave, QV_cUserInfo& site, int mode, int channel) {
  if (mode == 0) site.m_bLiveEcho[channel] = 1; else site.m_bSearchEcho[channel] = 1;
  QPoint choice(mode, channel);
  wave.OnMessage(UM_SELECT_AUDIO, AsWParam(&site), AsLParam(&choice));
}

TEST(AudioWaveWnd, TakesOnlyTheChosenSitesChannel) {
  struct Case {
    int mode;  // chosen: 0 live, 1 playback
    int id, channel;
    bool taken;
  };
  const std::vector<Case> cases = {
      {0, 5, 2, true},    {0, 133, 2, false},  // live chosen: the playback window of site 5 is not heard
      {0, 5, 1, false},   {0, 6, 2, false},   {1, 133, 2, true},
      {1, 5, 2, false},
  };
  for (const Case& c : cases) {
    QV_cUserInfo site(nullptr, 5);
    int mute = 0;
    QV_cWaveWnd wave;
    wave.Init(&mute);
    EXPECT_FALSE(Offer(wave, 5, 2)) << "nothing chosen yet";
    Choose(wave, site, c.mode, 2);
    ASSERT_EQ(wave.CurrentSite(), &site);
    EXPECT_EQ(Offer(wave, c.id, c.channel), c.taken) << c.mode << " " << c.id << " " << c.channel;
    EXPECT_FALSE(Offer(wave, 5, 2, 0));  // empty audio is never queued
  }
}

TEST(AudioWaveWnd, FileModeTakesEverySound) {
  QV_cWaveWnd wave;
  wave.Init(nullptr);
  wave.SetFile();
  EXPECT_TRUE(wave.IsFileMode());
  EXPECT_TRUE(wave.Player()->IsPlaying());
  EXPECT_TRUE(Offer(wave, 0, 0));
  EXPECT_TRUE(Offer(wave, 77, 9));
  wave.StopSound(0, 1);  // pause: back to choosing, nothing taken
  EXPECT_FALSE(wave.IsFileMode());
  EXPECT_FALSE(Offer(wave, 0, 0));
}

TEST(AudioWaveWnd, ChoosingWhileMutedSelectsButPlaysOnlyOnUnmute) {
  QV_cUserInfo site(nullptr, 5);
  int mute = 1;
  QV_cWaveWnd wave;
  wave.Init(&mute);
  Choose(wave, site, 0, 1);
  EXPECT_EQ(wave.CurrentSite(), &site);
  EXPECT_FALSE(wave.Player()->IsPlaying());
  EXPECT_FALSE(Offer(wave, 5, 1));  // sound of the muted time would be heard late: not kept

  wave.SetMute(0);
  EXPECT_EQ(mute, 0);  // the owner's flag
  EXPECT_TRUE(wave.Player()->IsPlaying());
  EXPECT_TRUE(Offer(wave, 5, 1));
  EXPECT_EQ(wave.SetMute(), 1);
  EXPECT_FALSE(wave.Player()->IsPlaying());
  EXPECT_FALSE(Offer(wave, 5, 1));
  EXPECT_EQ(wave.CurrentSite(), &site);  // muting keeps the choice
  EXPECT_EQ(wave.SetMute(), 0);
  EXPECT_TRUE(wave.Player()->IsPlaying());
}

TEST(AudioWaveWnd, RefusedOrEmptyChoicesLeaveNoSite) {
  QV_cUserInfo site(nullptr, 5);
  QV_cWaveWnd wave;
  wave.Init(nullptr);
  QPoint choice(0, 1);

  site.m_bEchoResult = 0;  // the database refused the choice: ignored
  site.m_bLiveEcho[1] = 1;
  wave.OnSetUserInfo(AsWParam(&site), AsLParam(&choice));
  EXPECT_EQ(wave.CurrentSite(), nullptr);

  site.m_bEchoResult = 1;
  wave.OnSetUserInfo(AsWParam(&site), AsLParam(&choice));
  EXPECT_EQ(wave.CurrentSite(), &site);
  site.m_bLiveEcho[1] = 0;  // the same button again turned the sound off
  wave.OnSetUserInfo(AsWParam(&site), AsLParam(&choice));
  EXPECT_EQ(wave.CurrentSite(), nullptr);
  EXPECT_FALSE(wave.Player()->IsPlaying());

  wave.OnSetUserInfo(0, AsLParam(&choice));
  wave.OnSetUserInfo(AsWParam(&site), 0);
}

// Sound chosen where no sound server runs: the operator is told, once; a
// window with no sound chosen says nothing.
TEST(AudioWaveWnd, NoSoundServerIsToldOnceWhenSoundIsChosen) {
  const QByteArray savedServer = qgetenv("PULSE_SERVER");
  qputenv("PULSE_SERVER", "unix:/nonexistent/karv-no-sound-server");
  std::vector<QString> notices;
  QV_cUserDB::SetNoticeHook([&](const QString& text) { notices.push_back(text); });
  QV_cWaveWnd idle, playing;
  idle.Init(nullptr);
  playing.Init(nullptr);
  playing.SetFile();
  const auto offerFor = [&](int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds && notices.empty()) {
      Offer(playing, 0, 0);
      RunEvents(100);
    }
  };
  offerFor(10000);
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0],
            "No sound server is running, so the sound cannot be heard. It is heard as soon as a sound server runs.");
  notices.clear();
  offerFor(2 * QV_cWaveWnd::kServerCheckMilliseconds + 500);
  EXPECT_TRUE(notices.empty()) << "told once";
  QV_cUserDB::SetNoticeHook(nullptr);
  if (savedServer.isNull()) qunsetenv("PULSE_SERVER"); else qputenv("PULSE_SERVER", savedServer);
}

TEST(AudioWaveWnd, StopNotifyClearsTheSelectedWindowAndCloseEndsAll) {
  QV_cWaveWnd wave;
  wave.Init(nullptr);
  wave.SetFile();
  QV_cUserDB::SetChoiceSel(3);
  wave.StopSound(1, 0);
  EXPECT_EQ(QV_cUserDB::GetChoiceSel(), -1);
  EXPECT_TRUE(wave.IsFileMode());  // without reset the mode stays

  EXPECT_EQ(wave.SetVolumn(50), -1666);
  wave.Close();
  EXPECT_FALSE(Offer(wave, 0, 0));
  wave.SetFile();  // after Close nothing starts again
  EXPECT_FALSE(wave.Player()->IsPlaying());
  wave.Close();
}

}  // namespace
