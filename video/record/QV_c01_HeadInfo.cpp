#include "record/QV_c01_HeadInfo.h"

#include "record/recording_format.h"

#include <cerrno>
#include <unistd.h>
#include <vector>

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

  std::vector<std::uint8_t> head;
  head.reserve(rec264::kFileHeaderSize + rec264::kGroupHeaderSize + rec264::kFrameHeaderSize);
  if (!headerWritten_) head.resize(rec264::kFileHeaderSize, 0);
  if (frameCount_ % kFramesPerGroup == 0) {
    const auto group = rec264::MakeGroupHeader(record);
    head.insert(head.end(), group.begin(), group.end());
  }
  const auto frame = rec264::MakeFrameHeader(record.videoSize, record.audioSize);
  head.insert(head.end(), frame.begin(), frame.end());

  int error = WriteAll(file_.get(), head.data(), head.size());
  if (error == 0 && payload > 0) error = WriteAll(file_.get(), record.data.get(), payload);
  if (error != 0) {
    // Leave no partial frame behind; a reader would stop at it anyway, but
    // a later frame written after it would be lost to every reader.
    if (::ftruncate(file_.get(), off_t(size_)) == 0) ::lseek(file_.get(), off_t(size_), SEEK_SET);
    return Failure(RecordStatus::Code::kWriteFailed, error);
  }
  headerWritten_ = true;
  ++frameCount_;
  size_ += head.size() + payload;
  return {};
}

RecordStatus QV_c01_HeadInfo::Close() {
  if (!file_) return {};
  const int error = file_.Close();
  if (error != 0) return Failure(RecordStatus::Code::kWriteFailed, error);
  return {};
}
