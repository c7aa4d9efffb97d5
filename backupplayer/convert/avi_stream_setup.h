#pragma once
// How a .264 recording's streams are described in the AVI file: H.264 video
// at the recording's rate and picture size, and the DVR's mono IMA ADPCM
// sound at 7899 Hz in 16-byte blocks.
#include "avi/avi_writer.h"

namespace convert {

inline constexpr int kAudioSampleRate = 7899;
inline constexpr int kAudioBlockBytes = 16;
inline constexpr int kAudioBlockSamples = 25;
inline constexpr int kFormatBytes = 40;  // BITMAPINFOHEADER; WAVEFORMATEX padded to the same size

// Frames per second of a rate code: the rate the backup player paces it at,
// so the file lasts as long as the playback and stays in step with its sound.
// NTSC codes 0-2 keep their broadcast 1000/1001 form (29.97, 14.99, 7.49).
// 0 for a rate code outside 0-4.
double FramesPerSecond(int rateCode, bool pal);

struct StreamShape {
  int rateCode = 0;
  bool pal = false;
  int width = 720;
  int height = 240;
};

struct AviStreams {
  SAviMainHeader* main = nullptr;
  SAviStream* video = nullptr;
  SAviStream* audio = nullptr;
  bool ok() const { return main && video && audio; }
};

// Resets the writer in OpenDML mode, adds the video and the audio stream and
// fills every field that does not depend on the recording; not ok (see the
// writer's GetError) when a stream cannot be added.
AviStreams AddStreams(SAviWriter& writer);

// Fills the fields that follow the recording's rate and picture size. Leaves
// the counts the writer keeps alone, so it may run again, up to Close, once
// more of the recording is known.
void DescribeStreams(const AviStreams& streams, const StreamShape& shape);

}  // namespace convert
