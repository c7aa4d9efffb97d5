#pragma once
// Shared helpers of the AVI writer tests: a RIFF walker over any byte source,
// an index checker, in-memory streams, and whether ffprobe and ffmpeg are there.
#include "avi/avi_writer.h"
#include "avi/le_bytes.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

namespace avi_test {

using Bytes = std::vector<std::uint8_t>;
using avi_le::FourCC;
using avi_le::GetU16;
using avi_le::GetU32;
using avi_le::GetU64;

// n bytes at a file position (zeros where the source knows nothing).
using ByteSource = std::function<Bytes(std::uint64_t position, std::size_t n)>;

inline Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline ByteSource FileSource(const std::string& path) {
  auto bytes = std::make_shared<Bytes>(ReadFile(path));
  return [bytes](std::uint64_t position, std::size_t n) {
    Bytes out(n, 0);
    for (std::size_t i = 0; i < n && position + i < bytes->size(); ++i) out[i] = (*bytes)[position + i];
    return out;
  };
}

inline std::string Name(std::uint32_t fourcc) {
  std::string s(4, ' ');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(fourcc >> (8 * i));
  return s;
}

struct Chunk {
  std::uint64_t header = 0;  // file position of the 8-byte chunk header
  std::uint32_t fourcc = 0;
  std::uint32_t size = 0;
  std::uint32_t listType = 0;  // for RIFF/LIST
  std::uint64_t Data() const { return header + 8; }
  std::uint64_t End() const { return header + 8 + size; }
  std::uint64_t FirstChild() const { return header + 12; }
};

inline Chunk ChunkAt(const ByteSource& src, std::uint64_t position) {
  const Bytes head = src(position, 12);
  Chunk c{position, GetU32(&head[0]), GetU32(&head[4]), 0};
  if (c.fourcc == FourCC("RIFF") || c.fourcc == FourCC("LIST")) c.listType = GetU32(&head[8]);
  return c;
}

// Chunks laid end to end in [begin, end); no pad bytes between them.
inline std::vector<Chunk> Children(const ByteSource& src, std::uint64_t begin, std::uint64_t end) {
  std::vector<Chunk> out;
  for (std::uint64_t p = begin; p + 8 <= end;) {
    out.push_back(ChunkAt(src, p));
    p = out.back().End();
  }
  return out;
}

inline std::vector<Chunk> Children(const ByteSource& src, const Chunk& list) {
  return Children(src, list.FirstChild(), list.End());
}

inline Chunk Only(const std::vector<Chunk>& chunks, const char (&fourcc)[5],
                  std::uint32_t listType = 0) {
  for (const Chunk& c : chunks)
    if (c.fourcc == FourCC(fourcc) && (listType == 0 || c.listType == listType)) return c;
  ADD_FAILURE() << "no chunk " << fourcc << " " << Name(listType);
  return {};
}

struct IndexedChunk {
  std::uint64_t header;
  std::uint32_t size;
  bool key;
};

struct Layout {
  std::vector<Chunk> riffs;
  std::vector<std::vector<Chunk>> movi;                    // per RIFF: its movi children
  std::vector<std::vector<IndexedChunk>> indexed;          // per stream, OpenDML index order
  std::vector<std::vector<std::uint64_t>> superOffsets;    // per stream: qwOffset of each entry
  Bytes avih, dmlh;
  std::vector<Bytes> strh;
};

// Walks the whole file, checks that the RIFFs cover it exactly and that the
// OpenDML indexes list every data chunk of their stream once, in file order,
// with its position and size.
inline Layout CheckOpenDmlFile(const ByteSource& src, std::uint64_t fileLength) {
  Layout out;
  out.riffs = Children(src, 0, fileLength);
  EXPECT_FALSE(out.riffs.empty());
  if (out.riffs.empty()) return out;
  EXPECT_EQ(out.riffs.back().End(), fileLength);
  for (std::size_t r = 0; r < out.riffs.size(); ++r) {
    const Chunk& riff = out.riffs[r];
    EXPECT_EQ(Name(riff.fourcc), "RIFF");
    EXPECT_EQ(Name(riff.listType), r == 0 ? "AVI " : "AVIX");
    out.movi.push_back(Children(src, Only(Children(src, riff), "LIST", FourCC("movi"))));
  }
  const auto top = Children(src, out.riffs[0]);
  const auto hdrl = Children(src, Only(top, "LIST", FourCC("hdrl")));
  out.avih = src(Only(hdrl, "avih").Data(), 56);
  out.dmlh = src(Only(Children(src, Only(top, "LIST", FourCC("odml"))), "dmlh").Data(), 248);

  for (const Chunk& strl : hdrl) {
    if (strl.listType != FourCC("strl")) continue;
    const auto parts = Children(src, strl);
    out.strh.push_back(src(Only(parts, "strh").Data(), 56));
    const Bytes super = src(Only(parts, "indx").Data(), 32248);
    EXPECT_EQ(GetU16(&super[0]), 4);
    EXPECT_EQ(super[3], 0);
    const std::uint32_t id = GetU32(&super[8]);
    std::vector<IndexedChunk> chunks;
    std::vector<std::uint64_t> offsets;
    for (std::uint32_t k = 0; k < GetU32(&super[4]); ++k) {
      const std::uint8_t* e = &super[24 + 16 * k];
      offsets.push_back(GetU64(e));
      const Chunk ix = ChunkAt(src, GetU64(e));
      EXPECT_EQ(Name(ix.fourcc), "ix" + Name(id).substr(0, 2));
      EXPECT_EQ(ix.size, 32248u);
      EXPECT_EQ(GetU32(e + 8), 32256u);
      const Bytes std = src(ix.Data(), 32248);
      EXPECT_EQ(GetU16(&std[0]), 2);
      EXPECT_EQ(std[3], 1);
      EXPECT_EQ(GetU32(&std[8]), id);
      EXPECT_EQ(GetU32(e + 12), GetU32(&std[4])) << "dwDuration of entry " << k;
      const std::uint64_t base = GetU64(&std[12]);
      for (std::uint32_t j = 0; j < GetU32(&std[4]); ++j) {
        const std::uint32_t size = GetU32(&std[28 + 8 * j]);
        chunks.push_back({base + GetU32(&std[24 + 8 * j]) - 8, size & 0x7FFFFFFF,
                          (size & 0x80000000) == 0});
      }
    }
    // Every data chunk of this stream, in file order.
    std::vector<Chunk> inFile;
    for (const auto& movi : out.movi)
      for (const Chunk& c : movi)
        if (c.fourcc == id) inFile.push_back(c);
    EXPECT_EQ(inFile.size(), chunks.size()) << "stream " << Name(id);
    for (std::size_t i = 0; i < std::min(inFile.size(), chunks.size()); ++i) {
      EXPECT_EQ(chunks[i].header, inFile[i].header) << Name(id) << " chunk " << i;
      EXPECT_EQ(chunks[i].size, inFile[i].size) << Name(id) << " chunk " << i;
    }
    out.indexed.push_back(std::move(chunks));
    out.superOffsets.push_back(std::move(offsets));
  }
  return out;
}

// A stream that keeps only writes of at most keepUpTo bytes (headers and
// indexes) and counts the rest, so files of many GiB cost no disk space.
class SparseStream : public KTX::SStream {
 public:
  struct Store {
    std::map<std::uint64_t, std::pair<std::uint64_t, Bytes>> writes;  // position -> (order, bytes)
    std::uint64_t size = 0;
    std::uint64_t order = 0;
    Bytes Read(std::uint64_t position, std::size_t n) const {
      Bytes out(n, 0);
      std::vector<std::pair<std::uint64_t, std::uint64_t>> hits;  // (order, start)
      auto it = writes.lower_bound(position > 65536 ? position - 65536 : 0);
      for (; it != writes.end() && it->first < position + n; ++it)
        if (it->first + it->second.second.size() > position) hits.push_back({it->second.first, it->first});
      std::sort(hits.begin(), hits.end());
      for (const auto& [order, start] : hits) {
        const Bytes& b = writes.at(start).second;
        for (std::size_t i = 0; i < b.size(); ++i)
          if (start + i >= position && start + i < position + n) out[start + i - position] = b[i];
      }
      return out;
    }
  };

  SparseStream(std::shared_ptr<Store> store, std::size_t keepUpTo)
      : m_store(std::move(store)), m_keepUpTo(keepUpTo) {}
  bool Open(const std::filesystem::path&, int mode) override {
    m_nMode = mode;
    m_open = true;
    return true;
  }
  bool Close() override {
    m_open = false;
    return true;
  }
  bool IsOpen() const override { return m_open; }
  std::size_t Write(const void* buffer, std::size_t n) override {
    if (n <= m_keepUpTo) {
      const auto* p = static_cast<const std::uint8_t*>(buffer);
      m_store->writes[m_position] = {m_store->order++, Bytes(p, p + n)};
    }
    m_position += n;
    m_store->size = std::max(m_store->size, m_position);
    return n;
  }
  bool Flush() override { return true; }
  std::uint64_t GetLength() override { return m_store->size; }
  std::uint64_t GetSize() const override { return m_store->size; }
  int Seek(std::int64_t offset, KTX::SeekOrigin origin) override {
    const std::int64_t from = origin == KTX::SeekOrigin::Begin     ? 0
                              : origin == KTX::SeekOrigin::Current ? static_cast<std::int64_t>(m_position)
                                                                   : static_cast<std::int64_t>(m_store->size);
    m_position = static_cast<std::uint64_t>(from + offset);
    return 0;
  }

 private:
  std::shared_ptr<Store> m_store;
  std::size_t m_keepUpTo;
  bool m_open = false;
  std::uint64_t m_position = 0;
};

// Two streams set up as the backup player's conversion does: H.264 video and
// mono IMA ADPCM at 7899 Hz in 16-byte blocks, each with a 40-byte format.
struct TwoStreams {
  SAviStream* video = nullptr;
  SAviStream* audio = nullptr;
};

inline TwoStreams AddVideoAndAudio(SAviWriter& writer, int mode, int width = 352, int height = 240) {
  SAviMainHeader* main = writer.Reset(mode);
  main->dwMicroSecPerFrame = 33366;
  main->dwFlags = 0x810;
  main->dwWidth = static_cast<std::uint32_t>(width);
  main->dwHeight = static_cast<std::uint32_t>(height);
  TwoStreams s{writer.AddStream(40), writer.AddStream(40)};
  SAviStreamHeader& v = s.video->header;
  v.fccType = FourCC("vids");
  v.fccHandler = FourCC("h264");
  v.dwScale = 65536;
  v.dwRate = 1964113;  // 29.97 frames per second
  v.rcFrame.right = static_cast<std::int16_t>(width);
  v.rcFrame.bottom = static_cast<std::int16_t>(height);
  std::uint8_t* bih = s.video->format.data();
  avi_le::PutU32(bih, 40);
  avi_le::PutU32(bih + 4, static_cast<std::uint32_t>(width));
  avi_le::PutU32(bih + 8, static_cast<std::uint32_t>(height));
  avi_le::PutU16(bih + 12, 1);
  avi_le::PutU16(bih + 14, 24);
  avi_le::PutU32(bih + 16, FourCC("h264"));
  avi_le::PutU32(bih + 20, static_cast<std::uint32_t>(width * height * 3));

  SAviStreamHeader& a = s.audio->header;
  a.fccType = FourCC("auds");
  a.dwScale = 25;
  a.dwRate = 7899;
  a.dwSampleSize = 16;
  a.dwSuggestedBufferSize = 16;
  std::uint8_t* wfx = s.audio->format.data();
  avi_le::PutU16(wfx, 0x0011);  // IMA ADPCM
  avi_le::PutU16(wfx + 2, 1);
  avi_le::PutU32(wfx + 4, 7899);
  avi_le::PutU32(wfx + 8, 5055);
  avi_le::PutU16(wfx + 12, 16);
  avi_le::PutU16(wfx + 14, 4);
  avi_le::PutU16(wfx + 16, 2);
  avi_le::PutU16(wfx + 18, 25);  // samples per block
  return s;
}

// One 16-byte IMA ADPCM block: predictor, step index, then 24 nibbles.
inline Bytes ImaBlock(int seed) {
  Bytes b(16, 0);
  b[0] = static_cast<std::uint8_t>(seed * 37);
  b[2] = static_cast<std::uint8_t>(seed % 40);
  for (int i = 4; i < 16; ++i) b[i] = static_cast<std::uint8_t>((seed * 7 + i * 13) & 0x77);
  return b;
}

inline bool HaveFfmpeg() {
  return ::access("/usr/bin/ffprobe", X_OK) == 0 && ::access("/usr/bin/ffmpeg", X_OK) == 0;
}

}  // namespace avi_test
