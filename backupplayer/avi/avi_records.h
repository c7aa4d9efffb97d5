#pragma once
// In-memory records of an AVI file under construction: the chunk tree and the
// headers the caller fills before the file is opened.
#include <cstdint>
#include <vector>

// One chunk of the RIFF tree. Positions and sizes are 64-bit so the root can
// count the whole file past 4 GiB; every size that goes into the file is
// 32-bit, and the writer keeps those below 4 GiB.
struct SAviChunk {
  std::uint32_t fourcc = 0;
  std::uint32_t listType = 0;    // "RIFF"/"LIST" type, 0 for a plain chunk
  std::uint64_t size = 0;        // bytes after the 8-byte header, a list's type included
  std::uint64_t dataOffset = 0;  // file position right after the 8-byte header
  std::int32_t index = -1;       // position in the writer's chunk list, -1 = not placed
  std::int32_t parent = -1;      // index of the enclosing chunk, -1 for the root
};

// MainAVIHeader layout (56 bytes in the file).
struct SAviMainHeader {
  std::uint32_t dwMicroSecPerFrame = 0;
  std::uint32_t dwMaxBytesPerSec = 0;
  std::uint32_t dwPaddingGranularity = 0;
  std::uint32_t dwFlags = 0;
  std::uint32_t dwTotalFrames = 0;
  std::uint32_t dwInitialFrames = 0;
  std::uint32_t dwStreams = 0;
  std::uint32_t dwSuggestedBufferSize = 0;
  std::uint32_t dwWidth = 0;
  std::uint32_t dwHeight = 0;
  std::uint32_t dwReserved[4] = {};
};

// AVISTREAMHEADER layout (56 bytes in the file).
struct SAviStreamHeader {
  std::uint32_t fccType = 0;
  std::uint32_t fccHandler = 0;
  std::uint32_t dwFlags = 0;
  std::uint16_t wPriority = 0;
  std::uint16_t wLanguage = 0;
  std::uint32_t dwInitialFrames = 0;
  std::uint32_t dwScale = 0;
  std::uint32_t dwRate = 0;
  std::uint32_t dwStart = 0;
  std::uint32_t dwLength = 0;
  std::uint32_t dwSuggestedBufferSize = 0;
  std::uint32_t dwQuality = 0;
  std::uint32_t dwSampleSize = 0;
  struct {
    std::int16_t left = 0;
    std::int16_t top = 0;
    std::int16_t right = 0;
    std::int16_t bottom = 0;
  } rcFrame;
};

// One stream of the file, owned by the writer. The caller fills header and
// format between AddStream and Open.
struct SAviStream {
  SAviChunk strl;
  SAviChunk strh;
  SAviStreamHeader header;
  SAviChunk strf;
  std::vector<std::uint8_t> format;  // the "strf" bytes, sized by AddStream
  SAviChunk indx;
  SAviChunk ix;                           // current standard-index chunk (index -1: none yet)
  std::vector<std::uint8_t> superIndex;   // "indx" data, OpenDML only
  std::vector<std::uint8_t> standardIndex;  // data of the current "ix##" chunk
  int number = 0;
  SAviChunk data;  // its fourcc is the stream's data-chunk id ("00dc", "01wb", ...)
};
