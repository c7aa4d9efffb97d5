#pragma once
// Frame records made from the fixture streams the way a DVR's live
// connection delivers them: each access unit, padded to whole 4-byte words,
// behind its 8-byte frame descriptor, optionally followed by audio.
#include <cstdint>
#include <vector>

#include "decode_stream_fixture.h"
#include "protocol/QV_SGOP_HEADER.h"

// True when the unit holds an IDR slice (a key frame the DVR marks type 0).
bool IsKeyUnit(const AccessUnit& unit);

struct GopOptions {
  int rateCode = 0;
  bool pal = false;
  int audioBytes = 0;  // IMA ADPCM bytes behind the video (whole KiB)
};

GopPtr MakeGop(const AccessUnit& unit, bool key, const GopOptions& options = {});
// One record per unit, key frames where the stream has them.
std::vector<GopPtr> MakeGops(const std::vector<AccessUnit>& units, const GopOptions& options = {});
