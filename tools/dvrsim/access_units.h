#pragma once
// Cuts an H.264 Annex-B stream into access units (one picture each), the unit
// a DVR sends as one frame.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

namespace dvrsim {

struct AccessUnit {
  std::vector<std::uint8_t> bytes;  // its NAL units with their start codes
  bool key = false;                 // holds an IDR slice
};
using AccessUnitList = std::vector<AccessUnit>;

// A new access unit starts at an access unit delimiter, SEI, SPS or PPS, or at
// the first slice of a picture (first_mb_in_slice 0), once the current unit
// holds a slice. Bytes before the first start code are dropped.
AccessUnitList SplitAccessUnits(std::span<const std::uint8_t> stream);

// Reads and splits a stream file; throws std::runtime_error when the file
// cannot be read, holds no picture, or holds a picture too long for one DVR
// frame (kMaxFrameVideoBytes with the descriptor).
std::shared_ptr<const AccessUnitList> LoadAccessUnits(const std::filesystem::path& file);

}  // namespace dvrsim
