#pragma once
// A PCM layout as the sound device takes it.
extern "C" {
#include <libavutil/samplefmt.h>
}

struct PcmFormat {
  int sampleRate = 8000;
  int channels = 1;
  AVSampleFormat sampleFormat = AV_SAMPLE_FMT_S16;  // packed (interleaved)

  int BytesPerFrame() const { return channels * av_get_bytes_per_sample(sampleFormat); }
  int BytesPerSecond() const { return sampleRate * BytesPerFrame(); }
};
