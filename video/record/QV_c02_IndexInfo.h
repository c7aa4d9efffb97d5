#pragma once
// Reads a .264 recording (layout: recording_format.h): builds a table of its
// frames by walking the headers, then hands out each frame as a frame record.
// Used by a video window in file mode and by the AVI conversion.
//
// Every value that selects a table entry is checked: a group header whose
// rate code cannot be paced, or a frame header that cannot describe a frame
// (too small to hold the frame descriptor), ends the table there. A file cut anywhere (group header, frame header or
// payload) yields every whole frame before the cut.
//
// One thread indexes (ReadGopHead) while others read frames; the table is
// guarded. Open and Close must not run while either is in progress.
#include "protocol/QV_SGOP_HEADER.h"
#include "record/recording_format.h"
#include "record/unique_fd.h"

#include <cstdint>
#include <filesystem>
#include <limits>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

class QV_c02_IndexInfo {
 public:
  // One indexed frame.
  struct Entry {
    std::uint64_t offset = 0;  // of the frame data, behind its frame header
    std::uint32_t videoSize = 0;
    std::uint32_t audioSize = 0;
    std::uint8_t rateCode = 0;    // of its group, below rec264::kRateCodeCount
    std::uint8_t pal = 0;         // raw group byte: 0 NTSC, 8 live PAL, 1 playback PAL
    std::uint8_t resolution = 0;  // raw group byte, see PictureSize
  };

  QV_c02_IndexInfo() = default;
  QV_c02_IndexInfo(const QV_c02_IndexInfo&) = delete;
  QV_c02_IndexInfo& operator=(const QV_c02_IndexInfo&) = delete;

  // Opens a recording and empties the table; false (errno in error) when the
  // file cannot be opened.
  bool Open(const std::filesystem::path& path, int* error = nullptr);
  void Close();
  bool IsOpen() const { return bool(file_); }

  // Adds up to maxFrames frames to the table, going on from where the last
  // call stopped; returns how many were added (0 at the end of the usable
  // file). A file that is still growing can be indexed further later.
  int ReadGopHead(int maxFrames = std::numeric_limits<int>::max());

  // File offset where indexing stopped: the end of the last indexed frame,
  // or of the file header while none is. Read it once indexing has ended;
  // bytes from there to the end of the file hold no whole, readable frame.
  std::uint64_t IndexedEnd() const { return nextOffset_; }

  int GetElements() const;
  // 1 once any indexed group header has a non-zero PAL byte.
  int GetPal() const;
  std::optional<Entry> GetEntry(int i) const;
  // Rate code + 1 of frame i (the pacing index), 0 for a frame not indexed.
  int GetFrameCount(int i) const;
  // (descriptor plus video, audio) bytes of frame i; (0, 0) for a frame not indexed.
  std::pair<std::uint32_t, std::uint32_t> GetBuffSizes(int i) const;
  std::uint32_t GetBuffSize(int i) const;
  // Picture size from frame i's resolution byte; nullopt when unknown.
  std::optional<rec264::PictureSize> GetPictureSize(int i) const;

  // Frame i as a frame record (key-frame type, rate, PAL and resolution of
  // its group, data buffer filled); null when i is not indexed or the file
  // can no longer be read there.
  GopPtr GetPtr(int i) const;
  // The same record with only the descriptor and video read (audio size 0):
  // what a player draws, its sound being read ahead separately.
  GopPtr GetVideo(int i) const;
  // Only the audio bytes of frame i; empty when it has none or cannot be read.
  std::vector<std::uint8_t> GetAudio(int i) const;
  // The same into out, whose buffer is reused; false (out empty) when there
  // is no audio to read.
  bool ReadAudio(int i, std::vector<std::uint8_t>& out) const;

  void RemoveAlls();

 private:
  GopPtr ReadRecord(int i, bool withAudio) const;

  UniqueFd file_;
  mutable std::mutex mutex_;  // guards the table
  std::vector<Entry> table_;
  bool anyPal_ = false;
  // Indexing position, touched only by the indexing thread.
  std::uint64_t nextOffset_ = rec264::kFileHeaderSize;
  rec264::GroupInfo group_;
};
