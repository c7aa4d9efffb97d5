#pragma once
// The sound buffer between the audio thread (writer) and the sound device
// (reader): chunks of PCM, each with the moment its first sample was taken;
// a chunk is due a delay after its moment (its picture's delay, the same for
// the whole stream and followed as it changes). The device tells each read
// when its first byte will be heard, and the buffer holds the sound to its
// dues both ways:
// - floor: a chunk that is early waits in silence until it is due (at a
//   start, after a gap; within kEarlyTolerance chunks follow one another);
// - ceiling: at its boundary, a chunk later than kLateTolerance loses as
//   much of its start as it is late (the whole chunk when it is later than
//   its length), so after a start, a stall of the device or a late refill
//   the sound is back in time with its picture at the next boundary and
//   loses no more than it ran late; but a
//   file's sound (written to follow on) that starts late, by up to
//   kStartShiftLimit, starts its timeline there instead: it is heard whole
//   from its first chunk, and its picture holds back that long (StartLateness);
// - every break in the sound (a trim, a gap, a start, running dry) is faded
//   out and in over kFadeMilliseconds, so none of them clicks.
// Dues that arrive a little late (the writer's own jitter) are taken as
// following on from the chunk before, so steady sound never breaks up. The
// buffer is bounded: a writer that gets ahead of the device loses the oldest
// chunks.
//
// Thread-safe; the lock is held only for the edit.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

#include "audio/pcm_format.h"

class PcmFifo {
 public:
  using Clock = std::chrono::steady_clock;

  // Sound later than its due by more than this is trimmed at the next chunk
  // boundary (sound behind its picture is noticed from about 125 ms).
  static constexpr int kLateToleranceMilliseconds = 60;
  // A chunk due this much after the sound before it ends is preceded by
  // silence (sound ahead of its picture is noticed from about 45 ms).
  static constexpr int kEarlyToleranceMilliseconds = 30;
  // A due up to this much later than the chunk before it ends is the
  // writer's jitter, not a gap in the sound: the chunk follows on.
  static constexpr int kJitterMilliseconds = 120;
  static constexpr int kFadeMilliseconds = 4;
  // A file's sound may start this late at most: its first chunk starts up to
  // a chunk (0.2 s) before the picture on show, and a new stream takes a
  // moment to be heard. Chunks later than that (sound kept while no server
  // took it) are dropped rather than hold the picture back longer.
  static constexpr int kStartShiftLimitMilliseconds = 500;

  // capacity in bytes of format's PCM.
  PcmFifo(std::size_t capacityBytes, const PcmFormat& format);

  // Appends one chunk taken at `moment` (due at moment + delay); with
  // followOn, right after the chunk before when there is one (its own moment
  // then only starts a stream).
  void Write(const std::uint8_t* data, std::size_t size, Clock::time_point moment, bool followOn = false);
  // How long after its moment a chunk is due, from now on (0 at first).
  void SetDelay(Clock::duration delay);
  // Fills all size bytes of dst; the first is heard at heardAt. Returns how
  // many bytes were sound.
  std::size_t Read(std::uint8_t* dst, std::size_t size, Clock::time_point heardAt);
  // Drops everything buffered; the next chunk starts afresh at its due.
  void Clear();

  std::size_t Level() const;
  std::size_t Capacity() const { return capacity_; }
  std::uint64_t DroppedBytes() const;  // lost to overrun or trimmed
  std::uint64_t TrimmedChunks() const;
  std::uint64_t Underruns() const;  // times the reader ran dry while sounding
  // How late the last chunk that started was heard against its due (negative: early).
  Clock::duration LastLateness() const;
  // How late a file's sound starts since the last Clear: its timeline
  // starts that much after the dues it was written with (0: on time; none
  // until a read has come to its first chunk).
  std::optional<Clock::duration> StartLateness() const;

 private:
  struct Chunk {
    std::vector<std::uint8_t> bytes;
    Clock::time_point moment;
    std::size_t offset = 0;     // bytes already read
    bool tailDecided = false;   // whether a break follows was decided
    bool breakFollows = false;  // its tail is faded out
  };

  Clock::duration Duration(std::size_t bytes) const;
  std::size_t Bytes(Clock::duration d) const;  // whole frames, at least 0
  bool BreakFollows(Clock::time_point end) const;
  std::size_t CopyOut(Chunk& head, std::uint8_t* dst, std::size_t size, Clock::time_point at);
  void DropHead();
  // Drops what of the head is late (its unread part when later than that);
  // true when some of it is left, to be heard now.
  bool TrimHead(Clock::duration late);

  const PcmFormat format_;
  const std::size_t frameBytes_;
  const std::size_t capacity_;
  const std::size_t fadeBytes_;

  mutable std::mutex lock_;
  std::deque<Chunk> chunks_;
  std::size_t level_ = 0;
  bool sounding_ = false;         // the last byte read was sound that goes on
  std::size_t fadeInLeft_ = 0;    // bytes of the sound now starting still fading in
  bool dryAhead_ = false;         // the chunk playing out had none after it
  bool readBefore_ = false;
  Clock::time_point lastEnd_{};   // when the sound of the last read ends
  bool chained_ = false;          // nextMoment_ holds
  bool followOn_ = false;         // the last chunk was written to follow on
  bool started_ = false;          // a chunk has sounded since the last Clear
  Clock::time_point nextMoment_{};  // the moment of the sound that would follow on from the last chunk written
  Clock::duration delay_{};
  Clock::duration lastLateness_{};
  std::optional<Clock::duration> startLateness_;
  std::uint64_t dropped_ = 0;
  std::uint64_t trimmed_ = 0;
  std::uint64_t underruns_ = 0;
};
