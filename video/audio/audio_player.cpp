#include "audio/audio_player.h"

#include <chrono>
#include <cmath>

#include "audio/ima_adpcm_decoder.h"
#include "audio/pcm_resampler.h"
#include "thread_name.h"

namespace {
// How often the audio thread looks at the volume while no sound arrives.
constexpr auto kVolumePoll = std::chrono::milliseconds(100);
}  // namespace

AudioPlayer::AudioPlayer(VolumeSource volume) : volume_(std::move(volume)) {
  if (!volume_) volume_ = [] { return 100; };
  output_.SetVolume(0.0f);
  thread_ = std::thread([this] { Run(); });
}

AudioPlayer::~AudioPlayer() { Close(); }

void AudioPlayer::Close() {
  {
    std::lock_guard lock(queueLock_);
    if (stop_ && !thread_.joinable()) return;
    stop_ = true;
    queue_.clear();
  }
  queueReady_.notify_all();
  // Silent at once, before the audio thread's last packet is waited for.
  playing_ = false;
  output_.Stop();
  if (thread_.joinable()) thread_.join();
}

int AudioPlayer::AttenuationFor(int v) {
  if (v < 1) return kSilentAttenuation;
  if (v > 100) v = 100;
  return -((100 - v) * (100 - v) * 2) / 3;
}

float AudioPlayer::GainFor(int attenuation) {
  if (attenuation <= kSilentAttenuation) return 0.0f;
  return float(std::pow(10.0, attenuation / 2000.0));
}

int AudioPlayer::SetVolumn(int v) {
  const int attenuation = AttenuationFor(v);
  if (attenuation_.exchange(attenuation) != attenuation) output_.SetVolume(GainFor(attenuation));
  return attenuation;
}

AudioPlayer::Clock::duration AudioPlayer::SoundLength(int length) {
  const int samples = length / ImaAdpcmDecoder::kBlockBytes * ImaAdpcmDecoder::kSamplesPerBlock;
  return std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(double(samples) / ImaAdpcmDecoder::kSampleRate));
}

void AudioPlayer::SetAudioData(const std::uint8_t* bytes, int length, Clock::time_point moment,
                               Clock::duration delay) {
  if (!bytes || length <= 0) return;
  {
    // Under the lock that StopSound empties the queue with: a packet that
    // comes as the sound stops is either emptied with it or not taken.
    std::lock_guard lock(queueLock_);
    if (stop_ || !playing_) return;
    if (queue_.size() >= kMaxQueuedPackets) {
      queue_.pop_front();
      ++droppedPackets_;
    }
    queue_.push_back(Packet{std::vector<std::uint8_t>(bytes, bytes + length), moment, delay});
    ++receivedPackets_;
  }
  queueReady_.notify_one();
}

void AudioPlayer::Play() {
  {
    std::lock_guard lock(queueLock_);
    if (stop_) return;
  }
  playing_ = true;
  SetVolumn(volume_());
  // The stream starts with the first sound written (Run): its first read,
  // a whole buffer, then holds that sound at its due rather than silence
  // that would hold it back.
  startPending_ = true;
}

void AudioPlayer::StopSound() {
  playing_ = false;
  startPending_ = false;
  attenuation_ = kSilentAttenuation;
  output_.SetVolume(0.0f);
  {
    std::lock_guard lock(queueLock_);
    queue_.clear();
    ++generation_;
  }
  {
    std::lock_guard lock(outputLock_);
    output_.Fifo().Clear();
  }
  output_.Stop();
}

bool AudioPlayer::TakePacket(Packet& packet, std::uint64_t& generation) {
  std::unique_lock lock(queueLock_);
  queueReady_.wait_for(lock, kVolumePoll, [this] { return stop_ || !queue_.empty(); });
  if (stop_ || queue_.empty()) return false;
  packet = std::move(queue_.front());
  queue_.pop_front();
  generation = generation_;
  return true;
}

void AudioPlayer::Run() {
  NameThisThread("karv-audio");
  ImaAdpcmDecoder decoder;
  PcmResampler resampler(ImaAdpcmDecoder::kSampleRate, output_.Format());
  Packet packet;
  std::vector<std::int16_t> samples;
  std::vector<std::uint8_t> pcm;
  std::uint64_t lastGeneration = 0;

  for (;;) {
    {
      std::lock_guard lock(queueLock_);
      if (stop_) return;
    }
    if (playing_) SetVolumn(volume_());

    std::uint64_t generation = 0;
    if (!TakePacket(packet, generation)) continue;
    if (generation != lastGeneration) {  // a stop came: nothing held back may leak into new sound
      resampler.Reset();
      lastGeneration = generation;
    }
    samples.clear();
    pcm.clear();
    decoder.Decode(packet.bytes.data(), packet.bytes.size(), samples);
    resampler.Convert(samples.data(), samples.size(), pcm);
    // Never due before it can be heard: the server plays what it holds first.
    // A file's sound keeps its due: when it starts late, its picture holds back.
    const Clock::time_point soonest =
        Clock::now() + output_.Latency() + std::chrono::milliseconds(kMinLeadMilliseconds);
    const Clock::time_point moment = followOn_ ? packet.moment : std::max(packet.moment, soonest - packet.delay);

    std::lock_guard outLock(outputLock_);
    std::lock_guard queue(queueLock_);
    if (generation != generation_) continue;
    output_.Fifo().SetDelay(packet.delay);
    output_.Fifo().Write(pcm.data(), pcm.size(), moment, followOn_);
    if (startPending_.exchange(false)) output_.Start();
  }
}
