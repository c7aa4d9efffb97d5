#pragma once
// Frame records made from what a DVR sends: a live frame from its descriptor,
// a playback frame from its descriptor and its channel's table entry.
#include <cstdint>

#include "QV_SGOP_HEADER.h"
#include "dvr_frames.h"

namespace dvrproto {

// Live record: magic "QVX", type, sizes, rate code and resolution from the
// descriptor; PAL as 8 (the descriptor's PAL bit at its place in the top
// nibble), NTSC as 0. The data buffer is left for the assembler to allocate.
GopPtr MakeLiveGop(const QV_SFRAME_DESC& desc);

// Playback record: type and sizes from the frame's descriptor, rate code,
// PAL flag and resolution from the channel table; the frame's bytes are
// copied into the record's buffer with a NUL behind them. Null when the
// bytes are not exactly the descriptor's frame size (NextBlockFrame's frames
// always are).
GopPtr MakePlaybackGop(const BlockFrame& frame, std::int32_t rateCode, std::int32_t pal, std::int32_t resolution);

}  // namespace dvrproto
