#pragma once
// One stream to a sound device, on a thread of its own. The device pulls its
// sound from a source that answers every read in full (silence when it has
// nothing), so it never stalls and never waits on another thread, and a busy
// user-interface thread never lets it run dry.
//
// Create and destroy it on any thread but its own. Post hands calls to the
// stream's thread in order; Start, Stop, SetVolume and IsRunning are called
// there (from a posted call), where the source is read too.
#include <QAudioDevice>
#include <QAudioFormat>
#include <cstdint>
#include <functional>
#include <memory>

class EventThread;
class QAudioSink;

class SoundStream {
 public:
  // Fills all `size` bytes at data with what plays next.
  using Source = std::function<void(char* data, std::int64_t size)>;

  // device must take format.
  SoundStream(const char* threadName, const QAudioDevice& device, const QAudioFormat& format, Source source);
  ~SoundStream();  // stops the device, then ends the thread
  SoundStream(const SoundStream&) = delete;
  SoundStream& operator=(const SoundStream&) = delete;

  // Queues fn for the stream's thread (dropped once the stream is ending).
  void Post(std::function<void()> fn);

  // Stream's thread only. Start starts the device, holding bufferMilliseconds
  // ahead of the speaker, unless it runs; it tells whether the device runs
  // (not when the sound server is down, for one).
  bool Start(int bufferMilliseconds);
  // What the device still holds is never heard.
  void Stop();
  void SetVolume(float linear);
  // False once stopped, also when the sound server ended the stream.
  bool IsRunning() const;

  // Any thread: reads that came longer than the device buffer after the one
  // before, so the device may have run dry (its thread got no turn in time).
  std::uint64_t LateReads() const;

 private:
  class PullEnd;
  std::unique_ptr<PullEnd> pull_;
  std::unique_ptr<EventThread> thread_;  // after the pull end that the sink reads
  std::unique_ptr<QAudioSink> sink_;     // made and destroyed on thread_
};
