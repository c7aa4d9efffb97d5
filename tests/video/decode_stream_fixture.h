#pragma once
// Test helpers for the decode path: fixture streams split into access units
// (what one DVR frame record carries), frame records built from them, and a
// plain libavcodec decode to compare against.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

using AccessUnit = std::vector<std::uint8_t>;

// tests/data/<name>.
std::filesystem::path FixtureStreamPath(const std::string& name);

// The stream's access units, in order (empty when it can't be read).
std::vector<AccessUnit> ReadAccessUnits(const std::filesystem::path& stream);

// The video part of a frame record: the 8-byte frame descriptor, then the unit.
std::vector<std::uint8_t> VideoRecordBytes(const AccessUnit& unit);

// Hash of a picture's visible pixels, plane by plane (padding excluded).
std::uint64_t PictureHash(const AVFrame& picture);

// Hashes of every picture a default libavcodec H.264 decoder gives for the
// stream's units, flushed at the end.
std::vector<std::uint64_t> ReferenceDecodeHashes(const std::vector<AccessUnit>& units);
