#include "record/QV_c01_HeadInfo.h"

#include "record/recording_format.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <unistd.h>

void QV_c01_HeadInfo::Open_Write(UniqueFd file, std::filesystem::path path) {
  file_ = std::move(file);
  path_ = std::move(path);
  headerWritten_ = false;
  frameCount_ = 0;
  size_ = 0;
}

RecordStatus QV_c01_HeadInfo::AddData(const QV_SGOP_HEADER& record) {
  using rec264::kFramesPerGroup;
  if (!file_) return Failure(RecordStatus::Code::kNoFile, 0);
  const std::uint32_t payload = record.videoSize + record.audioSize;
  if (!rec264::CanStore(record.videoSize, record.audioSize) || (payload > 0 && !record.data))
    return Failure(RecordStatus::Code::kFrameNotStorable, 0);

  // The headers this frame needs (the zero file header with the first frame,
  // a group header every 30th), then the frame itself: one write per frame.
  std::array<std::uint8_t, rec264::kFileHeaderSize + rec264::kGroupHeaderSize + rec264::kFrameHeaderSize> head{};
  std::size_t headSize = headerWritten_ ? 0 : rec264::kFileHeaderSize;
  const auto append = [&](const auto& part) {
    std::copy(part.begin(), part.end(), head.begin() + std::ptrdiff_t(headSize));
    headSize += part.size();
  };
  if (frameCount_ % kFramesPerGroup == 0) append(rec264::MakeGroupHeader(record));
  append(rec264::MakeFrameHeader(record.videoSize, record.audioSize));

  iovec parts[] = {{head.data(), headSize}, {record.data.get(), payload}};
  const int error = WriteAll(file_.get(), parts, 2);
  if (error != 0) {
    // Leave no partial frame behind; a reader would stop at it anyway, but
    // a later frame written after it would be lost to every reader.
    if (::ftruncate(file_.get(), off_t(size_)) == 0) ::lseek(file_.get(), off_t(size_), SEEK_SET);
    return Failure(RecordStatus::Code::kWriteFailed, error);
  }
  headerWritten_ = true;
  ++frameCount_;
  size_ += headSize + payload;
  return {};
}

RecordStatus QV_c01_HeadInfo::Close() {
  if (!file_) return {};
  const int error = file_.Close();
  if (error != 0) return Failure(RecordStatus::Code::kWriteFailed, error);
  return {};
}
