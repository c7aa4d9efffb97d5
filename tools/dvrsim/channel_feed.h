#pragma once
// One channel's camera: its stream's access units in a loop, each made into a
// DVR frame (descriptor, video padded to 4 bytes, and a KiB of tone now and
// then so the sound keeps pace with the pictures).
#include <cstdint>
#include <memory>
#include <vector>

#include "access_units.h"
#include "dvr_frames.h"
#include "ima_adpcm.h"
#include "sim_config.h"

namespace dvrsim {

struct DvrFrame {
  QV_SFRAME_DESC desc;
  std::vector<std::uint8_t> bytes;  // descriptor, video, audio
};

class ChannelFeed {
 public:
  ChannelFeed(int channel, const ChannelSetup& setup, std::shared_ptr<const AccessUnitList> units);

  DvrFrame NextFrame();
  // The size NextFrame's frame will have (descriptor, video, audio).
  std::size_t NextFrameBytes() const;
  int FramesPerSecond() const;  // of the channel's rate code; 1 for codes without a defined rate

 private:
  bool NextCarriesAudio() const;

  int channel_;
  ChannelSetup setup_;
  std::shared_ptr<const AccessUnitList> units_;
  std::size_t next_ = 0;
  // One KiB of sound: the tone, with the loop starts' bursts where they fall.
  std::vector<std::uint8_t> NextChunk(AdpcmTone& tone);

  AdpcmTone tone_;
  AdpcmTone markTone_;  // an octave up, for the marked KiB
  AdpcmTone burstTone_;  // three times the tone, at each loop start
  double audioOwed_;  // samples of sound due but not sent yet
  int chunks_ = 0;    // KiB of sound sent
};

}  // namespace dvrsim
