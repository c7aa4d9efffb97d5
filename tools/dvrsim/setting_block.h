#pragma once
// The configuration block a simulated DVR answers with, built from the same
// layout tables the client reads it with. Every byte the client does not
// interpret carries a fixed pattern, so a client that writes back more than
// it edits is seen in the block afterwards.
#include <cstdint>
#include <vector>

namespace dvrsim {

// Type 20 (16 channels) for more than 4 channels, else type 10; PAL gives
// 576 video lines and VOP mode 1, NTSC 480 lines and VOP mode 0.
std::vector<std::uint8_t> BuildConfigBlock(int channels, bool pal);

}  // namespace dvrsim
