/*
 * Each channel rule rejects channels at or beyond the site's limit, then reads the site's status
 * or playback flag; the click test uses fixed pixel bounds.
 */
#include "channel_rules.h"

#include "QV_cUserInfo.h"

namespace channel_rules {

bool PanelChannelEnabled(const QV_cUserInfo& site, int ch) { return ch < site.GetLimitCh() && site.GetStatus() != 0; }

bool AudioChannelEnabled(const QV_cUserInfo& site, int mode, int ch) {
  if (ch >= site.GetLimitCh()) return false;
  if (mode == kPlayback) return site.m_bPlayData != 0;
  const int status = site.GetStatus();
  return status == 4 || status == 14;
}

bool InAudioColumns(QPoint p) {
  const bool inRows = p.y() > 23 && p.y() < 168;
  // The bounds are exclusive: x 41 to 56 or 134 to 149, y 24 to 167.
  const bool inColumn = (p.x() > 40 && p.x() < 57) || (p.x() > 133 && p.x() < 150);
  return inRows && inColumn;
}

}  // namespace channel_rules
