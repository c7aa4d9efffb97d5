#pragma once
// The bounded sound buffer between the audio thread (writer) and the sound
// device (reader). Sound starts behind a reserve, so the uneven arrival of
// audio with the video frames doesn't break it up: once the reserve is
// buffered, or once the reader has played the reserve's length of silence,
// whichever comes first (so sound that trickles in at its own pace is heard a
// reserve after the start, as from a ring whose play cursor stands that far
// ahead of the writer). When the reader runs dry it gets silence and the
// reserve is built up again. A writer that gets ahead of the device loses the
// oldest sound, never the newest.
//
// Between Clear and Open (a stop, until the device has really started again)
// the reader gets silence and takes nothing, so no sound is consumed by a
// device that is about to be stopped.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

class PcmFifo {
 public:
  // Sizes in bytes, rounded down to whole frames of frameBytes. The buffer
  // starts cleared (closed).
  PcmFifo(std::size_t capacityBytes, std::size_t frameBytes);

  void Write(const std::uint8_t* data, std::size_t size);

  // Fills all size bytes of dst: buffered sound, then silence. Returns how
  // many bytes were sound.
  std::size_t Read(std::uint8_t* dst, std::size_t size);

  // Drops everything buffered and holds the reader on silence until Open.
  void Clear();
  // The reader starts now, behind a reserve of reserveBytes of which
  // waitedBytes have passed already (the time a device took to start).
  void Open(std::size_t reserveBytes, std::size_t waitedBytes = 0);

  std::size_t Level() const;
  std::size_t Capacity() const { return buffer_.size(); }
  std::uint64_t DroppedBytes() const;  // lost to overrun
  std::uint64_t Underruns() const;     // times the reader ran dry while playing

 private:
  void CopyOut(std::uint8_t* dst, std::size_t size);
  // Silence owed to the reserve before sound may start (0 once it may).
  std::size_t ReserveSilenceLeft() const;

  const std::size_t frameBytes_;
  std::vector<std::uint8_t> buffer_;

  mutable std::mutex lock_;
  std::size_t head_ = 0;  // oldest byte
  std::size_t level_ = 0;
  bool open_ = false;
  bool waitingForReserve_ = true;
  std::size_t reserve_ = 0;
  std::size_t silenceWaited_ = 0;  // silence read while waiting for the reserve
  std::uint64_t dropped_ = 0;
  std::uint64_t underruns_ = 0;
};
