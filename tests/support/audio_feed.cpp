#include "audio_feed.h"

AudioFeed::AudioFeed(std::vector<Source> sources, Receiver receiver)
    : sources_(std::move(sources)), receiver_(std::move(receiver)) {
  for (const Source& s : sources_) tones_.emplace_back(s.hertz);
  thread_ = std::thread([this] { Run(); });
}

AudioFeed::~AudioFeed() {
  {
    std::lock_guard lock(lock_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

AudioFeed::Clock::duration AudioFeed::Period() {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(double(kChunkSamples) / kRate));
}

void AudioFeed::Run() {
  const Clock::time_point start = Clock::now();
  for (int chunk = 0;; ++chunk) {
    const Clock::time_point due = start + chunk * Period();
    {
      std::unique_lock lock(lock_);
      if (wake_.wait_until(lock, due, [this] { return stop_; })) return;
    }
    const Clock::duration late = Clock::now() - due;
    if (late.count() > maxLateness_) maxLateness_ = late.count();
    for (std::size_t i = 0; i < sources_.size(); ++i) {
      const std::vector<std::uint8_t> bytes = tones_[i].Next(kChunkBytes);
      receiver_(sources_[i], bytes.data(), int(bytes.size()));
    }
  }
}
