// Layout of the files SAviWriter produces, read back byte by byte.
#include "avi_test_support.h"

#include <QTemporaryDir>
#include <sys/mman.h>

using namespace avi_test;

namespace {

class AviWriterTest : public ::testing::Test {
 protected:
  std::string PathOf(const char* name) const { return dir_.filePath(name).toStdString(); }
  QTemporaryDir dir_;
};

TEST_F(AviWriterTest, TwoStreamExampleHasTheDocumentedOffsets) {
  const std::string path = PathOf("example.avi");
  SAviWriter writer(0x100000);
  const TwoStreams s = AddVideoAndAudio(writer, SAviWriter::kModeOpenDml);
  ASSERT_TRUE(writer.Open(path)) << writer.GetError();
  const Bytes frame(1000, 0xAB), block = ImaBlock(1);
  ASSERT_TRUE(writer.WriteChunk(s.video, frame.data(), 1000, 0));  // not a key frame
  ASSERT_TRUE(writer.WriteChunk(s.audio, block.data(), 16, SAviWriter::kFlagKeyFrame));
  ASSERT_TRUE(writer.Close()) << writer.GetError();

  const Bytes file = ReadFile(path);
  const ByteSource src = FileSource(path);
  const Chunk riff = ChunkAt(src, 0);
  EXPECT_EQ(riff.End(), file.size());
  const auto top = Children(src, riff);
  ASSERT_EQ(top.size(), 4u);
  struct Expected {
    const char* what;
    std::uint64_t actual, expected;
  } cases[] = {
      {"hdrl header", top[0].header, 12},
      {"hdrl size", top[0].size, 64828},
      {"odml header", top[1].header, 64848},
      {"odml size", top[1].size, 260},
      {"JUNK header", top[2].header, 65116},
      {"JUNK size", top[2].size, 400},
      {"movi list type", top[3].Data(), 65532},
  };
  for (const Expected& c : cases) EXPECT_EQ(c.actual, c.expected) << c.what;
  EXPECT_EQ(Name(top[2].fourcc), "JUNK");
  EXPECT_EQ(top[3].listType, FourCC("movi"));

  const auto movi = Children(src, top[3]);
  ASSERT_EQ(movi.size(), 4u);
  const std::pair<const char*, std::uint64_t> order[] = {
      {"ix00", 65536}, {"00dc", 97792}, {"ix01", 98800}, {"01wb", 131056}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(Name(movi[i].fourcc), order[i].first);
    EXPECT_EQ(movi[i].header, order[i].second) << order[i].first;
  }
  EXPECT_EQ(movi[1].size, 1000u);

  const std::uint8_t* ix00 = &file[65544];
  EXPECT_EQ(GetU32(ix00 + 4), 1u);                 // entries in use
  EXPECT_EQ(GetU32(ix00 + 8), FourCC("00dc"));
  EXPECT_EQ(GetU64(ix00 + 12), 97792u);            // qwBaseOffset
  EXPECT_EQ(GetU32(ix00 + 24), 8u);                // dwOffset
  EXPECT_EQ(GetU32(ix00 + 28), 0x800003E8u);       // 1000 bytes, not a key frame
  const std::uint8_t* ix01 = &file[98808];
  EXPECT_EQ(GetU32(ix01 + 28), 16u);               // key frame: size only

  const Layout layout = CheckOpenDmlFile(src, file.size());
  ASSERT_EQ(layout.superOffsets.size(), 2u);
  EXPECT_EQ(layout.superOffsets[0], std::vector<std::uint64_t>{65536});
  EXPECT_EQ(layout.superOffsets[1], std::vector<std::uint64_t>{98800});

  const std::uint8_t* avih = layout.avih.data();
  EXPECT_EQ(GetU32(avih + 0), 33366u);
  EXPECT_EQ(GetU32(avih + 4), 45315u);   // 1e6 / 33366 * 1512, truncated
  EXPECT_EQ(GetU32(avih + 12), 0x810u);
  EXPECT_EQ(GetU32(avih + 16), 1u);      // video frames of the first RIFF
  EXPECT_EQ(GetU32(avih + 24), 2u);      // streams
  EXPECT_EQ(GetU32(avih + 28), 1512u);   // largest video chunk + 512
  EXPECT_EQ(GetU32(&layout.strh[0][32]), 1u);     // dwLength
  EXPECT_EQ(GetU32(&layout.strh[0][36]), 1000u);  // dwSuggestedBufferSize
  EXPECT_EQ(GetU32(&layout.strh[1][36]), 16u);
  EXPECT_EQ(GetU32(&layout.dmlh[0]), 1u);
  EXPECT_EQ(GetU32(&layout.dmlh[4]), 1u);
}

TEST_F(AviWriterTest, StandardIndexRestartsAfter4028ChunksAndIdleStreamKeepsEmptyIndex) {
  const std::string path = PathOf("long.avi");
  SAviWriter writer(0x100000);
  const TwoStreams s = AddVideoAndAudio(writer, SAviWriter::kModeOpenDml);
  ASSERT_TRUE(writer.Open(path));
  const Bytes frame(5, 1);
  for (int i = 0; i < 4029; ++i)
    ASSERT_TRUE(writer.WriteChunk(s.video, frame.data(), 5, i % 30 == 0 ? 16 : 0));
  ASSERT_TRUE(writer.Close());

  const ByteSource src = FileSource(path);
  const Layout layout = CheckOpenDmlFile(src, ReadFile(path).size());
  ASSERT_EQ(layout.superOffsets[0].size(), 2u);
  const auto& movi = layout.movi[0];
  // The second ix00 sits right before the 4029th data chunk.
  const Chunk second = ChunkAt(src, layout.superOffsets[0][1]);
  EXPECT_EQ(second.End(), layout.indexed[0][4028].header);
  EXPECT_EQ(std::count_if(movi.begin(), movi.end(),
                          [](const Chunk& c) { return c.fourcc == FourCC("ix00"); }),
            2);
  for (std::size_t i = 0; i < layout.indexed[0].size(); ++i)
    ASSERT_EQ(layout.indexed[0][i].key, i % 30 == 0) << i;

  // The first super-index entry covers 4028 chunks (checked against the
  // standard index by CheckOpenDmlFile); the audio stream has none at all.
  EXPECT_EQ(layout.indexed[0].size(), 4029u);
  EXPECT_TRUE(layout.superOffsets[1].empty());
  EXPECT_EQ(std::count_if(movi.begin(), movi.end(),
                          [](const Chunk& c) { return c.fourcc == FourCC("ix01"); }),
            0);
}

TEST_F(AviWriterTest, ContinuesInAvixRiffsThatCoverTheFileExactly) {
  const std::string path = PathOf("avix.avi");
  SAviWriter writer(4096, 120000);
  const TwoStreams s = AddVideoAndAudio(writer, SAviWriter::kModeOpenDml);
  ASSERT_TRUE(writer.Open(path));
  for (int i = 0; i < 60; ++i) {
    const Bytes frame(3001 + 7 * i, static_cast<std::uint8_t>(i));  // odd sizes: no pad bytes
    ASSERT_TRUE(writer.WriteChunk(s.video, frame.data(), static_cast<std::uint32_t>(frame.size()),
                                  i % 10 == 0 ? 16 : 0));
    for (int b = 0; b < 5; ++b) ASSERT_TRUE(writer.WriteChunk(s.audio, ImaBlock(b).data(), 16, 16));
  }
  ASSERT_TRUE(writer.Close()) << writer.GetError();

  const Bytes file = ReadFile(path);
  const ByteSource src = FileSource(path);
  const Layout layout = CheckOpenDmlFile(src, file.size());
  ASSERT_GE(layout.riffs.size(), 3u);
  // Every RIFF but the last ends with padding that puts the next movi data
  // on a 512-byte boundary.
  for (std::size_t r = 1; r < layout.riffs.size(); ++r) {
    EXPECT_EQ(Name(Children(src, layout.riffs[r - 1]).back().fourcc), "JUNK") << r;
    EXPECT_EQ((layout.riffs[r].FirstChild() + 12) % 512, 0u) << r;
  }
  ASSERT_EQ(layout.indexed.size(), 2u);
  EXPECT_EQ(layout.indexed[0].size(), 60u);
  EXPECT_EQ(layout.indexed[1].size(), 300u);

  std::uint32_t firstRiffVideo = 0;
  for (const Chunk& c : layout.movi[0]) firstRiffVideo += c.fourcc == FourCC("00dc");
  EXPECT_GT(firstRiffVideo, 0u);
  EXPECT_LT(firstRiffVideo, 60u);
  EXPECT_EQ(GetU32(&layout.avih[16]), firstRiffVideo);  // dwTotalFrames: first RIFF only
  EXPECT_EQ(GetU32(&layout.dmlh[0]), 60u);              // totals per stream
  EXPECT_EQ(GetU32(&layout.dmlh[4]), 300u);
  EXPECT_EQ(GetU32(&layout.strh[0][32]), 60u);
  EXPECT_EQ(GetU32(&layout.strh[1][32]), 300u);
  for (std::size_t i = 0; i < 60; ++i) EXPECT_EQ(layout.indexed[0][i].key, i % 10 == 0) << i;
}

// The padding JUNK needs a positive size: a RIFF that ends 480 to 511 bytes
// past a 512 boundary is followed by the next one at once, unaligned.
TEST_F(AviWriterTest, AvixPaddingOnlyWhereItHasRoom) {
  struct Case {
    std::uint32_t endPast512;  // where the first RIFF's movi ends
    bool padded;
  } cases[] = {{0, true}, {479, true}, {480, false}, {511, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.endPast512);
    const std::string path = PathOf("pad.avi");
    SAviWriter writer(4096, 100000);
    const TwoStreams s = AddVideoAndAudio(writer, SAviWriter::kModeOpenDml);
    ASSERT_TRUE(writer.Open(path));
    // The first 00dc header sits at 97792, a multiple of 512; one chunk of
    // this length passes the limit and ends the first RIFF where wanted.
    const std::uint32_t length = 6 * 512 + (c.endPast512 + 512 - 8) % 512;
    const Bytes frame(length, 7);
    ASSERT_TRUE(writer.WriteChunk(s.video, frame.data(), length, 16));
    ASSERT_TRUE(writer.WriteChunk(s.video, frame.data(), 100, 0));
    ASSERT_TRUE(writer.Close()) << writer.GetError();

    const ByteSource src = FileSource(path);
    const Layout layout = CheckOpenDmlFile(src, ReadFile(path).size());
    ASSERT_EQ(layout.riffs.size(), 2u);
    const auto first = Children(src, layout.riffs[0]);
    const std::uint64_t moviEnd = Only(first, "LIST", FourCC("movi")).End();
    EXPECT_EQ(moviEnd % 512, c.endPast512);
    EXPECT_EQ(Name(first.back().fourcc) == "JUNK", c.padded);
    if (c.padded) {
      EXPECT_EQ((layout.riffs[1].FirstChild() + 12) % 512, 0u);
    } else {
      EXPECT_EQ(layout.riffs[1].header, moviEnd);
    }
  }
}

TEST_F(AviWriterTest, PositionsPast4GiBStay64BitAndIndexesRestartBeforeOffsetsOverflow) {
  auto store = std::make_shared<SparseStream::Store>();
  SAviWriter writer(std::make_unique<SparseStream>(store, 32248));
  const TwoStreams s = AddVideoAndAudio(writer, SAviWriter::kModeOpenDml);
  ASSERT_TRUE(writer.Open("sparse.avi"));
  const Bytes frame(1 << 20, 0);
  const Bytes block = ImaBlock(3);
  ASSERT_TRUE(writer.WriteChunk(s.audio, block.data(), 16, 16));
  const int frames = 5100;  // about 5 GiB of video: six RIFFs
  for (int i = 0; i < frames; ++i)
    ASSERT_TRUE(writer.WriteChunk(s.video, frame.data(), 1 << 20, i % 30 == 0 ? 16 : 0));
  ASSERT_TRUE(writer.WriteChunk(s.audio, block.data(), 16, 16));
  ASSERT_TRUE(writer.Close());

  ASSERT_GT(store->size, std::uint64_t{frames} << 20);
  const ByteSource src = [store](std::uint64_t p, std::size_t n) { return store->Read(p, n); };
  const Layout layout = CheckOpenDmlFile(src, store->size);
  EXPECT_EQ(layout.riffs.size(), 6u);
  EXPECT_GT(layout.riffs.back().header, std::uint64_t{4} << 30);
  EXPECT_EQ(layout.indexed[0].size(), std::size_t(frames));
  EXPECT_GT(layout.indexed[0].back().header, std::uint64_t{4} << 30);
  // The second audio chunk lies more than 4 GiB behind the first one's index
  // base, so it opens a standard index of its own.
  ASSERT_EQ(layout.superOffsets[1].size(), 2u);
  EXPECT_GT(layout.superOffsets[1][1], std::uint64_t{4} << 30);
  EXPECT_EQ(layout.indexed[1].size(), 2u);
  EXPECT_EQ(GetU32(&layout.dmlh[0]), std::uint32_t(frames));
}

TEST_F(AviWriterTest, Idx1ModeIndexesRelativeToMoviAndStopsWhenTheTableIsFull) {
  const std::string path = PathOf("idx1.avi");
  SAviWriter writer(0x100000);
  const TwoStreams s = AddVideoAndAudio(writer, SAviWriter::kModeIdx1);
  ASSERT_TRUE(writer.Open(path));
  const Bytes frame(3, 9);
  ASSERT_TRUE(writer.WriteChunk(s.video, frame.data(), 3, 16));
  ASSERT_TRUE(writer.WriteChunk(s.audio, ImaBlock(0).data(), 16, 16));
  for (int i = 2; i < 20000; ++i) ASSERT_TRUE(writer.WriteChunk(s.video, frame.data(), 3, 0));
  // The 20001st chunk is still written but finds no index room; after it the
  // writer takes nothing more.
  EXPECT_TRUE(writer.WriteChunk(s.video, frame.data(), 3, 0));
  EXPECT_FALSE(writer.WriteChunk(s.video, frame.data(), 3, 0));
  ASSERT_TRUE(writer.Close());

  const Bytes file = ReadFile(path);
  const ByteSource src = FileSource(path);
  const Chunk riff = ChunkAt(src, 0);
  EXPECT_EQ(riff.End(), file.size());
  const auto top = Children(src, riff);
  ASSERT_EQ(top.size(), 5u);
  const Chunk movi = top[3];
  EXPECT_EQ(movi.FirstChild() % 512, 0u);
  const Chunk idx1 = top[4];
  EXPECT_EQ(Name(idx1.fourcc), "idx1");
  EXPECT_EQ(idx1.size, 20000u * 16);
  EXPECT_EQ(movi.End(), idx1.header);
  for (const Chunk& strl : Children(src, top[0])) {
    if (strl.listType != FourCC("strl")) continue;
    for (const Chunk& c : Children(src, strl)) EXPECT_NE(Name(c.fourcc), "indx");
  }

  const auto chunks = Children(src, movi);
  ASSERT_EQ(chunks.size(), 20001u);
  const std::uint8_t* e = &file[idx1.Data()];
  for (std::size_t i : {std::size_t{0}, std::size_t{1}, std::size_t{2}, std::size_t{19999}}) {
    const std::uint8_t* entry = e + 16 * i;
    EXPECT_EQ(GetU32(entry), chunks[i].fourcc) << i;
    EXPECT_EQ(GetU32(entry + 4), i < 2 ? 16u : 0u) << i;
    EXPECT_EQ(GetU32(entry + 8), chunks[i].header - movi.Data()) << i;
    EXPECT_EQ(GetU32(entry + 12), chunks[i].size) << i;
  }
  EXPECT_EQ(GetU32(&file[top[0].FirstChild() + 8 + 16]), 20000u);  // avih dwTotalFrames: video only
}

TEST_F(AviWriterTest, Idx1ModeStopsAtTheRiffLimit) {
  const std::string path = PathOf("idx1_limit.avi");
  SAviWriter writer(0x100000, 100000);
  const TwoStreams s = AddVideoAndAudio(writer, SAviWriter::kModeIdx1);
  ASSERT_TRUE(writer.Open(path));
  const Bytes frame(1000, 3);
  int written = 0;
  while (written < 200 && writer.WriteChunk(s.video, frame.data(), 1000, 16)) ++written;
  // The chunk that passes the limit is still taken, nothing after it.
  EXPECT_FALSE(writer.WriteChunk(s.audio, ImaBlock(0).data(), 16, 16));
  EXPECT_NE(writer.GetError().find("full"), std::string::npos) << writer.GetError();
  ASSERT_TRUE(writer.Close()) << writer.GetError();

  const Bytes file = ReadFile(path);
  const ByteSource src = FileSource(path);
  const auto riffs = Children(src, 0, file.size());
  ASSERT_EQ(riffs.size(), 1u);  // no AVIX in AVI 1.0
  const auto top = Children(src, riffs[0]);
  const Chunk movi = Only(top, "LIST", FourCC("movi"));
  EXPECT_GT(movi.End() - 8, 100000u);
  EXPECT_LE(movi.End() - 8 - 1008, 100000u);
  EXPECT_EQ(Children(src, movi).size(), std::size_t(written));
  EXPECT_EQ(Only(top, "idx1").size, 16u * written);
}

TEST_F(AviWriterTest, RefusesWhatTheLayoutCannotHold) {
  SAviWriter writer(0);
  TwoStreams s = AddVideoAndAudio(writer, SAviWriter::kModeOpenDml);
  ASSERT_NE(writer.AddStream(40), nullptr);  // a third stream fits
  EXPECT_EQ(writer.AddStream(40), nullptr);  // a fourth does not
  EXPECT_NE(writer.GetError().find("3 streams"), std::string::npos);

  // Opening needs a known type for every stream.
  EXPECT_FALSE(writer.Open(PathOf("untyped.avi")));
  EXPECT_FALSE(std::filesystem::exists(PathOf("untyped.avi")));

  writer.Reset(SAviWriter::kModeOpenDml);
  EXPECT_FALSE(writer.Open(PathOf("empty.avi")));  // no stream
  EXPECT_FALSE(writer.WriteChunk(s.video, "x", 1, 16));  // nothing open

  s = AddVideoAndAudio(writer, SAviWriter::kModeOpenDml);
  ASSERT_TRUE(writer.Open(PathOf("refusals.avi")));
  EXPECT_EQ(writer.AddStream(40), nullptr);  // the header is laid out already
  SAviStream foreign;
  EXPECT_FALSE(writer.WriteChunk(&foreign, "x", 1, 16));
  EXPECT_FALSE(writer.WriteChunk(s.video, "x", 0x80000000u, 16));  // bit 31 is the key flag
  EXPECT_TRUE(writer.WriteChunk(s.video, "x", 1, 16));
  EXPECT_TRUE(writer.Close()) << writer.GetError();
  const Layout layout =
      CheckOpenDmlFile(FileSource(PathOf("refusals.avi")), ReadFile(PathOf("refusals.avi")).size());
  EXPECT_EQ(layout.indexed[0].size(), 1u);
}

// Reserves address space that reads as zeros without using memory, so huge
// chunks can be handed to a stream that does not keep them.
struct ZeroPages {
  explicit ZeroPages(std::size_t n) : size(n) {
    data = ::mmap(nullptr, n, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  }
  ~ZeroPages() {
    if (data != MAP_FAILED) ::munmap(data, size);
  }
  void* data;
  std::size_t size;
};

TEST_F(AviWriterTest, RefusesAStandardIndexBeyondTheSuperIndexRoom) {
  // A standard index covers at most 4 GiB, so a stream whose chunks lie more
  // than 4 GiB apart needs one per chunk. Two filler streams take turns so
  // that only stream 0 runs out of room.
  ZeroPages big(0x7FFFFFFF);
  ASSERT_NE(big.data, MAP_FAILED);
  auto store = std::make_shared<SparseStream::Store>();
  SAviWriter writer(std::make_unique<SparseStream>(store, 0));
  writer.Reset(SAviWriter::kModeOpenDml);
  SAviStream* streams[3];
  for (SAviStream*& s : streams) {
    s = writer.AddStream(40);
    s->header.fccType = FourCC("vids");
  }
  ASSERT_TRUE(writer.Open("many.avi"));
  int written = 0;
  for (; written < 2100; ++written) {
    if (!writer.WriteChunk(streams[0], "x", 1, 16)) break;
    SAviStream* filler = streams[written < 1000 ? 1 : 2];
    ASSERT_TRUE(writer.WriteChunk(filler, big.data, 0x7FFFFFFF, 16)) << writer.GetError();
    ASSERT_TRUE(writer.WriteChunk(filler, big.data, 0x7FFFFFFF, 16)) << writer.GetError();
    ASSERT_TRUE(writer.WriteChunk(filler, big.data, 0x7FFFFFFF, 16)) << writer.GetError();
  }
  EXPECT_EQ(written, 2014);
  EXPECT_NE(writer.GetError().find("index"), std::string::npos) << writer.GetError();
  EXPECT_TRUE(writer.WriteChunk(streams[1], "x", 1, 16));  // other streams carry on
  EXPECT_TRUE(writer.Close());
}

TEST_F(AviWriterTest, ReportsATargetThatCannotBeCreated) {
  const std::string path = PathOf("missing/folder/x.avi");
  SAviWriter writer(0x100000);
  AddVideoAndAudio(writer, SAviWriter::kModeOpenDml);
  EXPECT_FALSE(writer.Open(path));
  EXPECT_NE(writer.GetError().find(path), std::string::npos) << writer.GetError();
  EXPECT_NE(writer.GetError().find("No such file or directory"), std::string::npos);
  EXPECT_FALSE(writer.Close());
}

TEST_F(AviWriterTest, ReportsAFullDiskAndNeverClaimsSuccess) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  for (std::size_t capacity : {std::size_t{0}, std::size_t{0x100000}}) {
    SCOPED_TRACE(capacity);
    SAviWriter writer(capacity);
    const TwoStreams s = AddVideoAndAudio(writer, SAviWriter::kModeOpenDml);
    ASSERT_TRUE(writer.Open("/dev/full"));
    const Bytes frame(2000, 1);
    bool allAccepted = true;
    for (int i = 0; i < 10; ++i) allAccepted &= writer.WriteChunk(s.video, frame.data(), 2000, 16);
    EXPECT_EQ(allAccepted, capacity != 0);  // unbuffered writes fail at once
    EXPECT_FALSE(writer.Close());
    EXPECT_NE(writer.GetError().find("\"/dev/full\""), std::string::npos) << writer.GetError();
    EXPECT_NE(writer.GetError().find("No space left on device"), std::string::npos);
  }
}

}  // namespace
