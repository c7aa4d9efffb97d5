/*
 * Sends each source's audio, a chunk at a time, from its own thread, which starts once the
 * constructor has filled its state. Each turn waits for an absolute due time, records that time
 * and how late the turn was under lock_, then hands every source's bytes to the receiver outside
 * the lock. The destructor sets stop_ under the lock, wakes the thread and joins it.
 */
#include "audio_feed.h"

#include "thread_name.h"

AudioFeed::AudioFeed(std::vector<Source> sources, Receiver receiver)
    : sources_(std::move(sources)), receiver_(std::move(receiver)) {
  for (const Source& s : sources_) tones_.emplace_back(s.hertz);
  // Started last, so Run only sees tones_ once it is filled.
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

std::optional<AudioFeed::Clock::time_point> AudioFeed::SentAt(std::size_t k) const {
  std::lock_guard lock(lock_);
  return k < sent_.size() ? std::optional(sent_[k]) : std::nullopt;
}

std::optional<AudioFeed::Clock::duration> AudioFeed::HandedOverLate(std::size_t k) const {
  std::lock_guard lock(lock_);
  return k < late_.size() ? std::optional(late_[k]) : std::nullopt;
}

AudioFeed::Clock::duration AudioFeed::Period() {
  // 1600 / 7899 s, about 0.2026 s, truncated to the clock's tick.
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(double(kChunkSamples) / kRate));
}

void AudioFeed::Run() {
  // On the sound's way, as a DVR's receive thread: the listening control
  // watches the threads named so.
  NameThisThread(kThreadName);
  const Clock::time_point start = Clock::now();
  for (int chunk = 0;; ++chunk) {
    // Due times come from start, not from the last turn, so a late turn does not push later ones
    // back: chunk 5 is due about 1.013 s after start.
    const Clock::time_point due = start + chunk * Period();
    Clock::time_point now;
    {
      std::unique_lock lock(lock_);
      // True only when stop_ is set; reaching due returns false.
      if (wake_.wait_until(lock, due, [this] { return stop_; })) return;
      now = Clock::now();
      sent_.push_back(due);
      late_.push_back(now - due);
    }
    // Only this thread writes maxLateness_, so reading it and then storing it cannot race another
    // writer.
    if ((now - due).count() > maxLateness_) maxLateness_ = (now - due).count();
    for (std::size_t i = 0; i < sources_.size(); ++i) {
      const Source& source = sources_[i];
      // A stepped source gets a new coder each chunk, at its chunk's pitch (440 Hz with step 10
      // gives 470 Hz at chunk 3); a steady one continues its own coder.
      const std::vector<std::uint8_t> bytes =
          source.stepPerChunk == 0 ? tones_[i].Next(kChunkBytes)
                                   : dvrsim::AdpcmTone(source.hertz + chunk * source.stepPerChunk).Next(kChunkBytes);
      receiver_(source, bytes.data(), int(bytes.size()));
    }
  }
}
