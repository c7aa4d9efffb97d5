#pragma once
// The bounded sound buffer between the audio thread (writer) and the sound
// device (reader). Sound starts only once a reserve is buffered, so the
// uneven arrival of audio with the video frames doesn't break it up; when the
// reader runs dry it gets silence and the reserve is built up again. A writer
// that gets ahead of the device loses the oldest sound, never the newest.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

class PcmFifo {
 public:
  // Sizes in bytes, rounded down to whole frames of frameBytes.
  PcmFifo(std::size_t capacityBytes, std::size_t reserveBytes, std::size_t frameBytes);

  void Write(const std::uint8_t* data, std::size_t size);

  // Fills all size bytes of dst: buffered sound, then silence. Returns how
  // many bytes were sound.
  std::size_t Read(std::uint8_t* dst, std::size_t size);

  // Drops everything buffered; sound starts again after a new reserve.
  void Clear();

  std::size_t Level() const;
  std::size_t Capacity() const { return buffer_.size(); }
  std::size_t Reserve() const { return reserve_; }
  std::uint64_t DroppedBytes() const;  // lost to overrun
  std::uint64_t Underruns() const;     // times the reader ran dry while playing

 private:
  void CopyOut(std::uint8_t* dst, std::size_t size);

  const std::size_t frameBytes_;
  std::vector<std::uint8_t> buffer_;
  const std::size_t reserve_;

  mutable std::mutex lock_;
  std::size_t head_ = 0;  // oldest byte
  std::size_t level_ = 0;
  bool waitingForReserve_ = true;
  std::uint64_t dropped_ = 0;
  std::uint64_t underruns_ = 0;
};
