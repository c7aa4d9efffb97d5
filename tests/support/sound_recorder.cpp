/*
 * Records the sound server's output through a parec child writing raw samples into a pipe. A
 * reader thread decodes that pipe into samples and keeps the steady-clock origin, both under
 * `lock_`, which the accessors read. Start must come before any reading: it resets the state,
 * spawns parec and blocks until samples arrive. Stop ends parec first, so the reader sees the pipe
 * close and can be joined.
 */
#include "sound_recorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// How long Start waits for the first samples (a loaded sanitizer machine).
constexpr auto kFirstSamplesDeadline = std::chrono::seconds(60);

}  // namespace

bool SoundRecorder::Start(std::string* error) {
  // A running reader must be joined before `reader_` is assigned again: assigning to a joinable
  // std::thread ends the program.
  Stop();
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    *error = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  {
    std::lock_guard lock(lock_);
    samples_.clear();
    oddByte_.clear();
    // The largest time point makes the first block's estimate always win the minimum in Read.
    origin_ = Clock::time_point::max();
  }
  // A short fragment, so each block arrives soon after it was played.
  const std::vector<std::string> argv = {"parec",        "--device=" + monitor_,
                                         "--raw",        "--format=s16le",
                                         "--channels=1", "--rate=" + std::to_string(kRate),
                                         "--latency-msec=" + std::to_string(kLatencyMilliseconds)};
  const bool spawned = parec_.Start(argv, server_.ClientEnvironment(), server_.Folder() / "parec.log", fds[1]);
  ::close(fds[1]);
  if (!spawned) {
    ::close(fds[0]);
    *error = "cannot run parec (is pulseaudio-utils installed?)";
    return false;
  }
  readFd_ = fds[0];
  reader_ = std::thread([this, fd = fds[0]] { Read(fd); });
  const auto limit = Clock::now() + kFirstSamplesDeadline;
  // Fails as soon as parec exits rather than waiting out the whole deadline.
  while (Count() == 0) {
    if (!parec_.Running() || Clock::now() >= limit) {
      *error = "parec recorded nothing";
      Stop();
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void SoundRecorder::Stop() {
  parec_.Stop();  // its end closes the pipe: the reader sees the end of the data
  if (reader_.joinable()) reader_.join();
  if (readFd_ >= 0) ::close(readFd_);
  readFd_ = -1;
}

void SoundRecorder::Read(int fd) {
  std::vector<std::uint8_t> block(4096);
  for (;;) {
    const ssize_t got = ::read(fd, block.data(), block.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return;
    const Clock::time_point arrived = Clock::now();
    std::lock_guard lock(lock_);
    // A read may end in the middle of a sample, so bytes gather here first. For example, 4097
    // bytes give 2048 samples and leave 1 byte for the next read.
    oddByte_.insert(oddByte_.end(), block.begin(), block.begin() + got);
    const std::size_t whole = oddByte_.size() / 2;
    for (std::size_t i = 0; i < whole; ++i)
      samples_.push_back(std::int16_t(oddByte_[2 * i] | (oddByte_[2 * i + 1] << 8)));
    oddByte_.erase(oddByte_.begin(), oddByte_.begin() + std::ptrdiff_t(whole * 2));
    // The last sample of the block was played no later than now.
    const auto played = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(double(samples_.size()) / kRate));
    // With n samples so far, sample 0 was played at most n / kRate seconds before this arrival. A
    // late reader gives a later bound, which the minimum discards.
    if (arrived - played < origin_) origin_ = arrived - played;
  }
}

std::vector<std::int16_t> SoundRecorder::Samples() const {
  std::lock_guard lock(lock_);
  return samples_;
}

std::size_t SoundRecorder::Count() const {
  std::lock_guard lock(lock_);
  return samples_.size();
}

double SoundRecorder::PositionOf(Clock::time_point t) const {
  std::lock_guard lock(lock_);
  return std::chrono::duration<double>(t - origin_).count() * kRate;
}

SoundRecorder::Clock::time_point SoundRecorder::TimeOf(double position) const {
  std::lock_guard lock(lock_);
  return origin_ + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(position / kRate));
}

// Compares the samples recorded so far against t's position plus the extra seconds, converted to
// samples.
bool SoundRecorder::Reached(Clock::time_point t, double extraSeconds) const {
  return double(Count()) >= PositionOf(t) + extraSeconds * kRate;
}
