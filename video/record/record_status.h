#pragma once
// Outcome of a recording step, detailed enough for a status line.
#include <filesystem>
#include <string>

struct RecordStatus {
  enum class Code {
    kOk,
    kNoFile,            // no recording file is open
    kFrameNotStorable,  // the frame's sizes do not fit a .264 frame header; skipped
    kCreateFailed,      // the folder or the file could not be created; recording stopped
    kWriteFailed,       // a write or close failed (disk full...); recording stopped
  };

  Code code = Code::kOk;
  int error = 0;               // errno of the failed call, 0 when none
  std::filesystem::path path;  // the file or folder concerned

  bool ok() const { return code == Code::kOk; }
  // True when recording has ended because of this failure.
  bool StopsRecording() const { return code == Code::kCreateFailed || code == Code::kWriteFailed; }
  std::string Text() const;
};
