#pragma once
// What the recording tests share: a scratch folder, frame records of a
// chosen shape, and a recording opened and indexed for reading.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "protocol/QV_SGOP_HEADER.h"
#include "record/QV_c02_IndexInfo.h"

// A folder of its own under the system's temporary folder, removed with it.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "karv-rec-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A frame record: its kind, video and audio sizes, group values and payload.
struct FrameShape {
  std::uint16_t frameType = 0;
  std::uint32_t video = 8;
  std::uint32_t audio = 0;
  std::int32_t rate = 0;
  std::int32_t pal = 0;
  std::int32_t resolution = 0;
  std::uint8_t fill = 0;  // first payload byte; the rest counts up from it
};

inline GopPtr MakeRecord(const FrameShape& s) {
  auto r = std::make_unique<QV_SGOP_HEADER>();
  r->frameType = s.frameType;
  r->videoSize = s.video;
  r->audioSize = s.audio;
  r->rateCode = s.rate;
  r->pal = s.pal;
  r->resolution = s.resolution;
  r->AllocateData();
  for (std::uint32_t i = 0; i < r->PayloadSize(); ++i) r->data[i] = std::uint8_t(s.fill + i);
  return r;
}

// A recording opened and its frames indexed.
inline std::unique_ptr<QV_c02_IndexInfo> OpenIndexed(const std::filesystem::path& p) {
  auto reader = std::make_unique<QV_c02_IndexInfo>();
  EXPECT_TRUE(reader->Open(p)) << p;
  reader->ReadGopHead();
  return reader;
}
