#pragma once
// Shared helpers of the conversion tests: a temporary folder, a conversion
// run with its AVI read back structurally, and FFmpeg's view of a file.
#include "avi_test_support.h"
#include "child_process.h"
#include "convert/avi_conversion.h"
#include "recording_fixture.h"

#include <QTemporaryDir>
#include <fstream>
#include <sstream>

namespace convert_test {

namespace fs = std::filesystem;
using avi_test::Bytes;

inline void WriteBytes(const fs::path& p, const Bytes& bytes) {
  std::ofstream out(p, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The data chunks of one stream, in file order, with their bytes and key flags.
struct StreamChunks {
  std::vector<Bytes> data;
  std::vector<bool> key;
};

struct ReadBack {
  avi_test::Layout layout;
  StreamChunks video, audio;
  std::uint32_t Avih(int word) const { return avi_le::GetU32(&layout.avih[std::size_t(4 * word)]); }
  std::uint32_t Dmlh(int word) const { return avi_le::GetU32(&layout.dmlh[std::size_t(4 * word)]); }
  std::uint32_t Strh(int stream, int offset) const {
    return avi_le::GetU32(&layout.strh[std::size_t(stream)][std::size_t(offset)]);
  }
  Bytes AllAudio() const {
    Bytes out;
    for (const Bytes& b : audio.data) out.insert(out.end(), b.begin(), b.end());
    return out;
  }
};

// Walks the AVI, checks its RIFF tree and OpenDML indexes, and collects
// every data chunk of both streams through the indexes.
inline ReadBack ReadAvi(const fs::path& avi) {
  ReadBack r;
  const auto src = avi_test::FileSource(avi.string());
  r.layout = avi_test::CheckOpenDmlFile(src, fs::file_size(avi));
  for (std::size_t s = 0; s < r.layout.indexed.size() && s < 2; ++s) {
    StreamChunks& out = s == 0 ? r.video : r.audio;
    for (const auto& c : r.layout.indexed[s]) {
      out.data.push_back(src(c.header + 8, c.size));
      out.key.push_back(c.key);
    }
  }
  return r;
}

// Per-frame MD5s of the decoded video (ffmpeg -f framemd5), hashes only.
inline std::vector<std::string> DecodedFrameHashes(const fs::path& file, const char* inputFormat = nullptr) {
  std::vector<std::string> command = {"/usr/bin/ffmpeg", "-nostdin", "-v", "error"};
  if (inputFormat) command.insert(command.end(), {"-f", inputFormat});
  command.insert(command.end(), {"-i", file.string(), "-map", "0:v:0", "-fps_mode", "passthrough", "-f", "framemd5", "-"});
  const CommandResult r = RunCommand(command);
  EXPECT_EQ(r.exitCode, 0) << r.output;
  std::vector<std::string> hashes;
  std::istringstream lines(r.output);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    hashes.push_back(line.substr(line.rfind(',') + 1));
  }
  return hashes;
}

// ffprobe's "key=value" lines for the given entries of one stream.
inline std::string ProbeStream(const fs::path& file, const std::string& stream, const std::string& entries) {
  const CommandResult r = RunCommand({"/usr/bin/ffprobe", "-v", "error", "-count_packets", "-select_streams", stream,
                                      "-show_entries", "stream=" + entries, "-of", "default=nw=1", file.string()});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  return r.output;
}

class ConvertTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  fs::path Path(const std::string& name) const { return fs::path(dir_.path().toStdString()) / name; }
  rec_fixture::Recording Make(const std::string& name, const rec_fixture::Spec& spec) {
    return rec_fixture::MakeRecording(Path(name), spec);
  }

  QTemporaryDir dir_;
};

}  // namespace convert_test
