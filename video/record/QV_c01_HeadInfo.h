#pragma once
// Writes frame records into one .264 file (layout: recording_format.h). The
// file header goes out with the first frame, a group header before every
// 30th frame. A failed write cuts the file back to its last whole frame, so
// the file stays readable, and reports the failure.
#include "protocol/QV_SGOP_HEADER.h"
#include "record/record_status.h"
#include "record/unique_fd.h"

#include <cstdint>
#include <filesystem>

class QV_c01_HeadInfo {
 public:
  QV_c01_HeadInfo() = default;
  QV_c01_HeadInfo(UniqueFd file, std::filesystem::path path) { Open_Write(std::move(file), std::move(path)); }

  // Binds an empty file opened for writing; the next AddData starts it.
  void Open_Write(UniqueFd file, std::filesystem::path path);

  // Appends one frame. On a write failure the file is cut back to its last
  // whole frame and the error is returned; a frame whose sizes the frame
  // header cannot carry is refused and leaves the file untouched.
  RecordStatus AddData(const QV_SGOP_HEADER& record);

  // Closes the file; reports a failed close (data that never reached the disk).
  RecordStatus Close();

  bool IsOpen() const { return bool(file_); }
  int FrameCount() const { return frameCount_; }
  const std::filesystem::path& Path() const { return path_; }

 private:
  RecordStatus Failure(RecordStatus::Code code, int error) const { return {code, error, path_}; }

  UniqueFd file_;
  std::filesystem::path path_;
  bool headerWritten_ = false;
  int frameCount_ = 0;
  std::uint64_t size_ = 0;  // bytes of whole frames in the file
};
