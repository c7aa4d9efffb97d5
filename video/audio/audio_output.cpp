/*
 * Joins the sound server stream to the timed PCM buffer: the stream's callback fills each request
 * from the buffer for the moment it will be heard and records how far ahead the server is as the
 * latency. The other members pass straight through to the stream.
 */
#include "audio/audio_output.h"

#include <algorithm>

#include "sound_stream.h"

// The buffer holds kRingMilliseconds of output: 2000 ms of 8000 Hz 16-bit mono is 32000 bytes.
AudioOutput::AudioOutput()
    : format_{kSampleRate, 1, AV_SAMPLE_FMT_S16},
      fifo_(std::make_unique<PcmFifo>(std::size_t(format_.BytesPerSecond()) * kRingMilliseconds / 1000, format_)),
      latency_(std::chrono::duration_cast<Clock::duration>(std::chrono::milliseconds(kDeviceBufferMilliseconds))
                   .count()) {
  stream_ = std::make_unique<SoundStream>(
      "karv-sound", format_.sampleRate, format_.channels, kDeviceBufferMilliseconds,
      [this](std::uint8_t* data, std::size_t size, Clock::time_point heardAt) {
        // What the server holds of ours; none after it ran dry (heardAt past).
        latency_ = std::max(heardAt - Clock::now(), Clock::duration::zero()).count();
        fifo_->Read(data, size, heardAt);
        return true;
      });
}

AudioOutput::~AudioOutput() = default;

bool AudioOutput::HasDevice() const { return stream_->IsConnected(); }
bool AudioOutput::WaitsForServer() const { return stream_->WaitsForServer(); }

bool AudioOutput::ServerInReach() const { return stream_->ServerInReach(); }

void AudioOutput::Start() { stream_->Start(); }

void AudioOutput::Stop() {
  stream_->Stop();
  latency_ = 0;  // the server holds nothing of ours now
}

void AudioOutput::SetVolume(float linear) { stream_->SetVolume(linear); }

std::uint64_t AudioOutput::LateReads() const { return stream_->Underflows(); }
