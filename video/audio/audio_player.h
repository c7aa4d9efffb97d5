#pragma once
// The sound engine of the audio window: IMA ADPCM packets are queued by the
// video windows with the moment each is due to be heard, decoded and
// converted on the audio thread, and buffered for the sound device, which
// holds them to their dues (PcmFifo). One engine plays one stream at a time;
// the window on top decides which packets it is given. Only sound that comes
// while it plays is kept: sound from before a start would be heard late.
//
// Construct and destroy on the user-interface thread (the sound device's
// stream needs the application object); every other call may come from any
// thread.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "audio/audio_output.h"

class AudioPlayer {
 public:
  // The volume (0..100) the audio thread applies on each pass while playing
  // (full volume when none is given).
  using VolumeSource = std::function<int()>;

  // Packets waiting for the audio thread; more are dropped oldest first.
  static constexpr std::size_t kMaxQueuedPackets = 64;
  // Attenuation in hundredths of a decibel that stands for silence.
  static constexpr int kSilentAttenuation = -10000;

  explicit AudioPlayer(VolumeSource volume = {});
  ~AudioPlayer();
  AudioPlayer(const AudioPlayer&) = delete;
  AudioPlayer& operator=(const AudioPlayer&) = delete;

  bool HasDevice() const { return output_.HasDevice(); }
  // Sound was written to be heard, and no sound server has taken it.
  bool WaitsForServer() const { return output_.WaitsForServer(); }
  bool ServerInReach() const { return output_.ServerInReach(); }

  using Clock = AudioOutput::Clock;
  // A due is never sooner than this after the sound is buffered and the
  // server has played what it holds: the audio thread's own turn.
  static constexpr int kMinLeadMilliseconds = 40;

  // Queues a copy of one frame's audio bytes while playing (ignored when
  // stopped, or when length <= 0): its first sample was taken at `moment`
  // and is due `delay` later (its picture's delay, which the whole stream
  // follows from then on), or as soon as it can be heard, when that is later.
  void SetAudioData(const std::uint8_t* bytes, int length, Clock::time_point moment, Clock::duration delay = {});
  // How long length bytes of the DVRs' sound play.
  static Clock::duration SoundLength(int length);

  // Starts the sound: packets are taken from now on, and the sound device's
  // stream starts with the first of them.
  void Play();
  // A file's sound: each packet follows on from the one before, and only the
  // first after a stop is held to its due; when that one can only be heard
  // later, its picture holds back (StartLateness). Played one after another
  // at the device's pace it keeps the picture's. Stream sound (the default)
  // is held to each packet's due.
  void SetFollowOn(bool followOn) { followOn_ = followOn; }
  // Stops the sound, forgets everything queued and buffered, silences it.
  void StopSound();
  bool IsPlaying() const { return playing_; }

  // Volume 0..100 to attenuation: below 1 silence (-10000), else
  // -((100 - v)^2 * 2) / 3 hundredths of a decibel. Returns the attenuation.
  int SetVolumn(int v);
  int Attenuation() const { return attenuation_; }
  static int AttenuationFor(int v);
  static float GainFor(int attenuation);

  // Ends the audio thread; later calls do nothing. The destructor calls it.
  void Close();

  std::size_t BufferedBytes() const { return output_.Fifo().Level(); }
  std::size_t BufferCapacity() const { return output_.Fifo().Capacity(); }
  std::uint64_t DroppedPackets() const { return droppedPackets_; }
  std::uint64_t Underruns() const { return output_.Fifo().Underruns(); }  // sound came too late
  std::uint64_t TrimmedChunks() const { return output_.Fifo().TrimmedChunks(); }  // sound held back too long
  Clock::duration LastLateness() const { return output_.Fifo().LastLateness(); }
  // How late a file's sound starts since the last stop (PcmFifo::StartLateness).
  std::optional<Clock::duration> StartLateness() const { return output_.Fifo().StartLateness(); }
  std::uint64_t LateRefills() const { return output_.LateReads(); }  // the device's refill came late
  std::uint64_t ReceivedPackets() const { return receivedPackets_; }

 private:
  struct Packet {
    std::vector<std::uint8_t> bytes;
    Clock::time_point moment;
    Clock::duration delay;
  };
  void Run();
  bool TakePacket(Packet& packet, std::uint64_t& generation);

  VolumeSource volume_;
  AudioOutput output_;

  std::mutex queueLock_;
  std::condition_variable queueReady_;
  std::deque<Packet> queue_;
  bool stop_ = false;
  std::uint64_t generation_ = 0;  // grows with each StopSound; stale packets are dropped

  std::mutex outputLock_;  // a decoded packet reaches the buffer whole or not at all
  std::atomic<bool> playing_{false};
  std::atomic<bool> startPending_{false};  // Play came; the stream starts with the next sound written
  std::atomic<bool> followOn_{false};
  std::atomic<int> attenuation_{kSilentAttenuation};
  std::atomic<std::uint64_t> droppedPackets_{0};
  std::atomic<std::uint64_t> receivedPackets_{0};
  std::thread thread_;
};
