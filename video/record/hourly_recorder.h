#pragma once
// Records one video window's frames into hourly .264 files:
//   <save folder>/Live_YYYYMMDD_HHMM/<title>.264   (live windows)
//   <save folder>/Search_YYYYMMDD_HHMM/<title>.264 (playback windows)
// The folder carries the time the file was opened; a file is rotated with
// the first key frame once the top of the next hour has passed, so every
// file starts with a key frame and no group of frames is split between two
// files. Files are created exclusively: a restart within the same minute
// gets "<title>-1.264" and never overwrites the file just recorded. Files
// are the owner's alone (0600), as are the folders made for them (0700).
//
// Start and Stop come from the user-interface thread, SaveData from the
// play thread; one lock serialises them. IsRecording takes no lock: the
// user-interface thread asks every second and must not wait behind a write.
#include "protocol/QV_SGOP_HEADER.h"
#include "record/QV_c01_HeadInfo.h"
#include "record/local_time.h"
#include "record/record_status.h"

#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

enum class RecordingKind { kLive, kPlayback };

class HourlyRecorder {
 public:
  HourlyRecorder(std::string title, RecordingKind kind, LocalClock clock = SystemLocalTime);
  ~HourlyRecorder();
  HourlyRecorder(const HourlyRecorder&) = delete;
  HourlyRecorder& operator=(const HourlyRecorder&) = delete;

  // The window's title with its "_Live"/"_PB" suffix; used for the next file.
  void SetTitle(std::string title);

  // Recording switched on (or the play thread starts while the site wants
  // it): opens this hour's file under saveFolder unless a file is open.
  // Frames are written from the next key frame on.
  RecordStatus Start(const std::filesystem::path& saveFolder);

  // Recording switched off: closes the file.
  RecordStatus Stop();

  // Writes one played frame. Nothing is written before the first key frame
  // of a file. A create or write failure closes the file and ends recording
  // (Start begins again); the failure is returned once and kept in LastError.
  RecordStatus SaveData(const QV_SGOP_HEADER& record);

  // A file is open (the window's record dot blinks).
  bool IsRecording() const { return recording_; }
  std::filesystem::path CurrentFile() const;
  RecordStatus LastError() const;

 private:
  bool RotationDue(const LocalTime& now) const;
  RecordStatus OpenFileLocked(const LocalTime& now);
  RecordStatus CloseFileLocked();
  RecordStatus FailLocked(RecordStatus status);

  mutable std::mutex mutex_;
  std::string title_;
  const RecordingKind kind_;
  const LocalClock clock_;
  std::filesystem::path saveFolder_;
  QV_c01_HeadInfo writer_;
  std::atomic<bool> recording_{false};  // writer_ has a file; set under the lock
  std::optional<std::int64_t> hourStart_;  // wall seconds of the open file's hour
  bool started_ = false;                   // a key frame is in the open file
  RecordStatus lastError_;
};
