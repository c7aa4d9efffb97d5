// The site object's channel arithmetic, sound, PTZ and play-button answers.
#include <gtest/gtest.h>

#include "QV_cUserDB.h"
#include "QV_cUserInfo.h"

namespace {

// A site of kind with the given live and playback channel masks.
struct Site : QV_cUserInfo {
  // Bit ch of each mask becomes the live or playback flag of channel ch. For example, a live mask
  // of 0b1011 turns on channels 0, 1 and 3.
  Site(const char* kind, int liveMask, int playbackMask) : QV_cUserInfo(nullptr, 3) {
    m_strKind = kind;
    for (int ch = 0; ch < kMaxChannel; ++ch) {
      m_bLive[ch] = (liveMask >> ch) & 1;
      m_bSearch[ch] = (playbackMask >> ch) & 1;
    }
  }
  using QV_cUserInfo::GetDvrKind;
};

// Each row gives the kind and live mask, then the expected channel limit, mask and count.
// Selectors 0 and 127 read the live flags cut to the limit, and 128 reads the playback flags,
// which are all zero here. For kind "1" with 0x0030, the set bits 4 and 5 lie above the limit of
// 4, so the mask and count are both 0.
TEST(SiteInfoTest, ChannelLimitAndMasks) {
  const struct {
    const char* kind;
    int live;
    int limit, mask, count;
  } table[] = {
      {"3", 0xFFFF, 16, 0xFFFF, 16},
      {"0", 0xFFFF, 4, 0xF, 4},  // flags above the limit do not count
      {"1", 0x0030, 4, 0x0, 0},
      {"2", 0x0005, 4, 0x5, 2},
      {"Error[QV_cUserInfo::GetDvrKind]", 0x8001, 4, 0x1, 1},
      {"", 0x0002, 4, 0x2, 1},
  };
  for (const auto& row : table) {
    Site site(row.kind, row.live, 0);
    EXPECT_EQ(site.GetLimitCh(), row.limit) << row.kind;
    EXPECT_EQ(site.GetVideoCh(0), row.mask) << row.kind;
    EXPECT_EQ(site.GetVideoCh(127), row.mask) << row.kind;
    EXPECT_EQ(site.GetVideoChCount(0), row.count) << row.kind;
    EXPECT_EQ(site.GetVideoCh(128), 0) << row.kind;  // the playback flags
  }
}

// The live channels are 0, 1 and 3, and the playback channels are 0 and 2. GetChID gives the
// channel of the nth enabled flag, or the limit 4 when there is none, while GetValidCh gives -1 in
// that case.
TEST(SiteInfoTest, NthEnabledChannel) {
  Site site("2", 0b1011, 0b0101);
  const struct {
    int sel, n, chId, valid;
  } table[] = {
      {0, 0, 0, 0}, {0, 1, 1, 1}, {0, 2, 3, 3}, {0, 5, 4, -1}, {0, -1, 4, -1},
      {128, 0, 0, 0}, {128, 1, 2, 2}, {131, 2, 4, -1},
  };
  for (const auto& row : table) {
    EXPECT_EQ(site.GetChID(row.sel, row.n), row.chId) << row.sel << "/" << row.n;
    EXPECT_EQ(site.GetValidCh(row.sel, row.n), row.valid) << row.sel << "/" << row.n;
  }
}

// GetNextChID returns the first playback channel at or after from and below the limit, wrapping to
// 0, or -1 if none is enabled. For mask 0b0101 from 3, nothing is set at 3, so the search wraps
// and finds channel 0.
TEST(SiteInfoTest, PlaybackChannelWalk) {
  const struct {
    const char* kind;
    int playback;
    int from;
    int next;
    int max;
  } table[] = {
      {"2", 0b0101, 3, 0, 2},   // wraps to 0
      {"2", 0b0101, 1, 2, 2},
      {"2", 0b0101, 2, 2, 2},   // at the channel itself
      {"2", 0, 0, -1, -1},
      {"2", 0x8000, 0, -1, -1},  // above the limit
      {"3", 0x8000, 9, 15, 15},
      {"3", 0x0002, 20, 1, 1},   // out of range starts at 0
  };
  for (const auto& row : table) {
    Site site(row.kind, 0, row.playback);
    EXPECT_EQ(site.GetNextChID(row.from), row.next) << row.kind << " " << row.playback << " " << row.from;
    EXPECT_EQ(site.GetMaxChID(), row.max) << row.kind << " " << row.playback;
  }
  Site site("3", 0, 0);
  // A mask sets the playback flags directly. Called without a mask, the function turns on all 16
  // for kind "3".
  site.Set264_Search_Apply_ch(0x8001);
  EXPECT_EQ(site.GetVideoCh(128), 0x8001);
  site.Set264_Search_Apply_ch();
  EXPECT_EQ(site.GetVideoChCount(128), 16);
}

// The live channels are 1 and 3. Positions 2 and -1 name no enabled channel, and the final count
// shows that neither call stored a window.
TEST(SiteInfoTest, WindowSlotsFollowTheEnabledChannels) {
  Site site("2", 0b1010, 0);
  struct StubWindow : MessageWindow {
    LRESULT OnMessage(UINT, WPARAM, LPARAM) override { return 0; }
  } window;
  MessageWindow* w = &window;  // a real window: the site asks it whether it takes frames
  site.Set264_Live(w, 1);  // second enabled channel: 3
  EXPECT_EQ(site.m_pLiveWnd[3].load(), w);
  EXPECT_EQ(site.Get264_Live(1), w);
  site.Set264_Live(w, 2);
  site.Set264_Live(w, -1);
  EXPECT_EQ(site.Get264_Live(2), nullptr);
  EXPECT_EQ(site.Get264_Search(0), nullptr);
  int set = 0;
  for (auto& slot : site.m_pLiveWnd) set += slot.load() != nullptr;
  EXPECT_EQ(set, 1);
}

// In this table a result of 1 needs status 4 or 14, an m_nPtzCh other than -1, a channel from 0 to
// 15 and the ptz flag on that camera.
TEST(SiteInfoTest, PtzNeedsLiveVideoAndAChosenCamera) {
  Site site("3", 0xFFFF, 0);
  site.m_CameraInfo[5].ptz = 1;
  const struct {
    int status, ptzCh, ch, result;
  } table[] = {
      {4, 0, 5, 1}, {14, 0, 5, 1}, {2, 0, 5, 0}, {12, 0, 5, 0},
      {4, -1, 5, 0}, {4, 0, 4, 0}, {4, 0, -1, 0}, {4, 0, 16, 0},
  };
  for (const auto& row : table) {
    site.m_nStatus = row.status;
    site.m_nPtzCh = row.ptzCh;
    EXPECT_EQ(site.GetPtZf(row.ch), row.result) << row.status << " " << row.ptzCh << " " << row.ch;
  }
  site.m_nStatus = 4;
  site.m_nPtzCh = 0;
  // The chosen channel is static in QV_cUserDB, so it is set back to -1 at the end where other
  // tests would otherwise see it.
  QV_cUserDB::SetChoiceSel(-1);
  EXPECT_EQ(site.GetPtZf(), 0);
  QV_cUserDB::SetChoiceSel(5);
  EXPECT_EQ(site.GetPtZf(), 1);
  QV_cUserDB::SetChoiceSel(-1);
}

// With selector 0, the button is on for status 2 or 12 when the live flag is set. With selector 1,
// it needs a start hour and minute, no playback running and the playback flag. The site is reused,
// so each row sets every field.
TEST(SiteInfoTest, PlayButton) {
  Site site("2", 0b0001, 0b0001);
  const struct {
    int sel, status, hour, minute, playing, live, playback, result;
  } table[] = {
      {0, 2, -1, -1, 0, 1, 1, 1}, {0, 12, -1, -1, 0, 1, 1, 1}, {0, 4, -1, -1, 0, 1, 1, 0},
      {0, 2, -1, -1, 0, 0, 1, 0}, {1, 0, 10, 5, 0, 0, 1, 1},   {1, 0, 10, -1, 0, 0, 1, 0},
      {1, 0, 10, 5, 1, 0, 1, 0},  {1, 0, 10, 5, 0, 1, 0, 0},
  };
  for (const auto& row : table) {
    site.m_nStatus = row.status;
    site.m_nStartHour = row.hour;
    site.m_nStartMinute = row.minute;
    site.m_bPlayBack = row.playing;
    site.m_bLive[0] = row.live;
    site.m_bSearch[0] = row.playback;
    EXPECT_EQ(site.GetPlayButton(row.sel), row.result) << &row - table;
  }
}

// GetnEchoCh prefers the playback echo. With playback echo on channel 1 and live echo on channel
// 2, it returns 1, sets playback to 1, and the text counts channels from 1.
TEST(SiteInfoTest, SoundVolumeSaveLengthAndEditing) {
  Site site("2", 0xF, 0xF);
  int playback = 0;
  EXPECT_EQ(site.GetnEchoCh(&playback), -1);
  EXPECT_EQ(site.GetEchoCh(), "");
  site.m_bSearchEcho[1] = 1;
  site.m_bLiveEcho[2] = 1;
  EXPECT_EQ(site.GetnEchoCh(&playback), 1);
  EXPECT_EQ(playback, 1);
  EXPECT_EQ(site.GetEchoCh(), "Audio : PB 2");
  site.m_bSearchEcho[1] = 0;
  EXPECT_EQ(site.GetEchoCh(), "Audio : Live 3");

  // The volume is static and kept within 0 to 100, and it is left at 50 here.
  QV_cUserInfo::SetVolumn(-5);
  EXPECT_EQ(QV_cUserInfo::GetVolumn(), 0);
  QV_cUserInfo::SetVolumn(250);
  EXPECT_EQ(QV_cUserInfo::GetVolumn(), 100);
  QV_cUserInfo::SetVolumn(50);

  // Despite the name, GetSaveMinute returns seconds: modes 1, 2 and 3 give 300, 1800 and 3600, and
  // mode 0 gives 0.
  const std::pair<int, int> modes[] = {{1, 300}, {2, 1800}, {3, 3600}, {0, 0}};
  for (auto [mode, seconds] : modes) {
    site.m_nSaveMode = mode;
    EXPECT_EQ(site.GetSaveMinute(), seconds) << mode;
  }

  // The port "8000x" is read as 8000. The lower-case model "tr9716" gives kind "3" and so a limit
  // of 16, while "TR520" gives the error string. GetDvrKind is made public only through the using
  // declaration in Site.
  const QString edit[7] = {"Gate", "dvr.example", "8000x", "op", "pw", "tr9716", "1"};
  site.UpdateDvrInfo(edit);
  EXPECT_EQ(site.m_nCmdPort, 8000);
  EXPECT_EQ(site.m_strKind, "3");
  EXPECT_EQ(site.GetLimitCh(), 16);
  EXPECT_EQ(Site::GetDvrKind("TR520"), "Error[QV_cUserInfo::GetDvrKind]");
}

}  // namespace
