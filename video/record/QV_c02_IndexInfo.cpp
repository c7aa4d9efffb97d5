/*
 * Indexes a .264 recording step by step: ReadGopHead walks group and frame headers from the
 * remembered offset, appends one Entry per whole frame under the mutex, and stops at the first
 * unreadable, invalid or cut-off header or payload without moving past it. Readers look up entries
 * under the same mutex, then read payloads with positioned reads outside it, so indexing and frame
 * reads can overlap. Close and RemoveAlls reset the walk to just after the file header.
 */
#include "record/QV_c02_IndexInfo.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

bool QV_c02_IndexInfo::Open(const std::filesystem::path& path, int* error) {
  // Closing first means a reopened file starts with an empty table and the walk back at the file
  // header.
  Close();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (error) *error = errno;
    return false;
  }
  file_ = UniqueFd(fd);
  if (error) *error = 0;
  return true;
}

void QV_c02_IndexInfo::Close() {
  file_.Close();
  RemoveAlls();
}

void QV_c02_IndexInfo::RemoveAlls() {
  std::lock_guard lock(mutex_);
  table_.clear();
  anyPal_ = false;
  // Frame 0 always reads its own group header, so the cleared group_ is never used.
  nextOffset_ = rec264::kFileHeaderSize;
  group_ = {};
}

int QV_c02_IndexInfo::ReadGopHead(int maxFrames) {
  if (!file_) return 0;
  struct stat st {};
  if (::fstat(file_.get(), &st) != 0) return 0;
  const auto fileSize = std::uint64_t(st.st_size);

  int added = 0;
  while (added < maxFrames) {
    const int index = GetElements();
    // Works on copies so a break leaves nextOffset_ and group_ at the last whole frame, and a
    // later call on a grown file retries from there.
    std::uint64_t offset = nextOffset_;
    rec264::GroupInfo group = group_;
    // Table indexes 0, 30, 60 and so on are preceded by a group header; the frames in between
    // reuse the group read last.
    if (index % rec264::kFramesPerGroup == 0) {
      rec264::GroupHeader header;
      if (!ReadAllAt(file_.get(), header.data(), header.size(), offset)) break;
      group = rec264::ParseGroupHeader(header.data());
      if (!group.HasValidRate()) break;
      offset += header.size();
    }
    rec264::FrameHeader frameHeader;
    if (!ReadAllAt(file_.get(), frameHeader.data(), frameHeader.size(), offset)) break;
    const auto sizes = rec264::ParseFrameHeader(rec264::GetLe32(frameHeader.data()));
    if (!sizes) break;
    offset += frameHeader.size();
    const std::uint64_t end = offset + sizes->video + sizes->audio;
    if (end > fileSize) break;  // payload cut off

    {
      std::lock_guard lock(mutex_);
      table_.push_back(Entry{offset, sizes->video, sizes->audio, group.rateCode, group.pal,
                             group.resolution});
      // Once set, anyPal_ stays true until RemoveAlls.
      anyPal_ = anyPal_ || group.IsPal();
    }
    group_ = group;
    nextOffset_ = end;
    ++added;
  }
  return added;
}

int QV_c02_IndexInfo::GetElements() const {
  std::lock_guard lock(mutex_);
  return int(table_.size());
}

int QV_c02_IndexInfo::GetPal() const {
  std::lock_guard lock(mutex_);
  return anyPal_ ? 1 : 0;
}

std::optional<QV_c02_IndexInfo::Entry> QV_c02_IndexInfo::GetEntry(int i) const {
  std::lock_guard lock(mutex_);
  if (i < 0 || std::size_t(i) >= table_.size()) return std::nullopt;
  return table_[std::size_t(i)];
}

int QV_c02_IndexInfo::GetFrameCount(int i) const {
  const auto entry = GetEntry(i);
  // Rate code 0 gives 1, the pacing index, leaving 0 for a frame that is not indexed.
  return entry ? entry->rateCode + 1 : 0;
}

std::pair<std::uint32_t, std::uint32_t> QV_c02_IndexInfo::GetBuffSizes(int i) const {
  const auto entry = GetEntry(i);
  if (!entry) return {0, 0};
  return {entry->videoSize, entry->audioSize};
}

std::uint32_t QV_c02_IndexInfo::GetBuffSize(int i) const {
  const auto [video, audio] = GetBuffSizes(i);
  return video + audio;
}

std::optional<rec264::PictureSize> QV_c02_IndexInfo::GetPictureSize(int i) const {
  const auto entry = GetEntry(i);
  if (!entry) return std::nullopt;
  return rec264::PictureSizeOf(entry->resolution, entry->pal != 0);
}

GopPtr QV_c02_IndexInfo::GetPtr(int i) const { return ReadRecord(i, true); }

GopPtr QV_c02_IndexInfo::GetVideo(int i) const { return ReadRecord(i, false); }

GopPtr QV_c02_IndexInfo::ReadRecord(int i, bool withAudio) const {
  const auto entry = GetEntry(i);
  if (!entry || !file_) return nullptr;
  auto record = std::make_unique<QV_SGOP_HEADER>();
  record->frameType = 0;  // the file does not say which frames are key frames
  record->videoSize = entry->videoSize;
  record->audioSize = withAudio ? entry->audioSize : 0;
  record->rateCode = entry->rateCode;
  record->pal = entry->pal;
  record->resolution = entry->resolution;
  record->AllocateData();
  if (!ReadAllAt(file_.get(), record->data.get(), record->PayloadSize(), entry->offset))
    return nullptr;
  return record;
}

std::vector<std::uint8_t> QV_c02_IndexInfo::GetAudio(int i) const {
  std::vector<std::uint8_t> audio;
  ReadAudio(i, audio);
  return audio;
}

bool QV_c02_IndexInfo::ReadAudio(int i, std::vector<std::uint8_t>& out) const {
  out.clear();
  const auto entry = GetEntry(i);
  if (!entry || !file_ || entry->audioSize == 0) return false;
  out.resize(entry->audioSize);
  // Audio follows the video bytes, so it starts at offset + videoSize.
  if (ReadAllAt(file_.get(), out.data(), out.size(), entry->offset + entry->videoSize)) return true;
  out.clear();
  return false;
}
