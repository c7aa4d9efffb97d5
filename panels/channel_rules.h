#pragma once
// Which per-channel toggles of a site the channel panel and the audio-channel
// pop-up offer, and which part of the pop-up holds its buttons. Plain rules,
// read by the widgets on the user-interface thread.
#include <QPoint>

class QV_cUserInfo;

namespace channel_rules {

inline constexpr int kLive = 0;
inline constexpr int kPlayback = 1;

// Channel panel: a channel the DVR has, while the site has any status.
bool PanelChannelEnabled(const QV_cUserInfo& site, int ch);
// Audio pop-up: a channel the DVR has, with live video up (live) or once
// playback data has arrived (playback).
bool AudioChannelEnabled(const QV_cUserInfo& site, int mode, int ch);
// Whether a click on the audio pop-up lands in one of its two button columns.
bool InAudioColumns(QPoint p);

}  // namespace channel_rules
