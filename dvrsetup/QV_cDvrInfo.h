#pragma once
// One DVR configuration block as the DVR-setting window received it, read by
// every setting page. The block is kept only when it is exactly the size of
// the layout its first int32 names (type 10: 4 channels, 6908 bytes; type
// 20: 16 channels, 12748 bytes). Every getter returns 0, an empty text or
// null while no block is held, and for an index outside the layout.
//
// Stored bytes are returned as they are (bytes widened with their sign, so a
// stored 0xFF reads as -1): a page checks a list index against its list
// (the counts in config_fields.h) and shows a value outside it as blank.
// Offsets and field layouts come from config_layout.h / config_fields.h;
// pages that build a section to upload use those codecs on a copy of
// GetBuff's bytes, so bytes they do not edit go back as the DVR sent them.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <span>

#include "config_layout.h"

class QV_cDvrInfo {
 public:
  QV_cDvrInfo() = default;

  // 0 (no block), 10 or 20.
  int GetType() const;
  // The held block's layout (channel count, section places), or null.
  const dvrsetting::Layout* GetLayout() const { return m_pLayout; }

  // Takes a configuration reply, releasing any block held before. Returns 0
  // when the block is kept; 1 ("Wrong Data") when its type is not 10 or 20 or
  // its size is not exactly that layout's: then no block is held.
  int SetDvr(QByteArray block);

  // Start of section 104, 105, 109, 111, 112 or 114 inside the held block;
  // null for any other code. GetBuffSize gives the section's size (0 when
  // GetBuff gives null).
  char* GetBuff(int section);
  const char* GetBuff(int section) const;
  int GetBuffSize(int section) const;
  // Commits an acknowledged upload: copies `size` bytes into section 104,
  // 105, 109, 111, 112 or 114 of the held block. Refused (false, nothing
  // copied) for another code or when size is not that section's size.
  bool SetBuff(int section, const char* src, int size);

  // Seconds for a dwell code 0-7 (1, 3, 10, 30, 60, 180, 600, 1800); a code
  // outside 1-7 gives 1.
  static int SetDwellTime(int code);

  // Decoders of the held block.
  int GetSystemConf_SystemID() const;
  QString GetChConf_ChannelName(int i) const;
  QString GetAlarmInConf_Title(int i) const;
  int GetAlarmInConf_Type(int i) const;
  QString GetAlarmOutConf_Title(int j) const;  // j 0-4 (4: the beep's record)
  int GetAlarmOutConf_Type(int j) const;       // low byte of the stored int32
  int GetAlarmOutConf_DWell() const;           // dwell code, -1 for a time no code stands for
  int GetRecord_Resolution() const;
  int GetRecord_Schedule(int which) const;  // 0 rate, otherwise quality
  int GetRecord_Event(int which) const;     // 0 rate, 1 quality, 2 dwell code (-1: no code); others 0
  int GetRecord_Panic(int which) const;     // as GetRecord_Event
  // 1 when cell (row, col) of channel ch detects motion; 0 when clear, and
  // for cells outside the grid of the block's video type.
  int GetMotionArea(int ch, int row, int col) const;
  int GetDisplayConf_VideoType() const;  // 1 NTSC (480 lines), 2 PAL (576), else 0
  int GetVopMode() const;

 protected:
  // Dwell code for 1, 3, 10, 30, 60, 180, 600 or 1800 seconds (0-7); -1 for
  // any other time, so that a page shows it blank and writes it back as stored.
  static int GetDwellTime(int seconds);

 private:
  std::span<const std::uint8_t> Section(int code) const;

  const dvrsetting::Layout* m_pLayout = nullptr;  // null while no block is held
  QByteArray m_Block;
};
