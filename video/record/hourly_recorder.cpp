/*
 * Owns one QV_c01_HeadInfo writer and decides when it is opened, rotated and closed. Start opens
 * the current hour's file. SaveData drops frames until a key frame is written, and at each key
 * frame it rotates once the hour has passed. Any create or write failure goes through FailLocked,
 * which closes the writer, clears the hour and keeps the error. Every public method except
 * IsRecording holds mutex_.
 */
#include "record/hourly_recorder.h"

#include "record/safe_file_name.h"

#include <cstdio>
#include <system_error>

namespace {

constexpr std::int64_t kSecondsPerFile = 3600;
constexpr const char* kExtension = ".264";

std::string FolderName(RecordingKind kind, const LocalTime& t) {
  char name[64];
  // The folder carries the opening minute, not the hour start, so a file opened at 10:07 goes into
  // a folder ending _1007.
  std::snprintf(name, sizeof name, "%s_%04d%02d%02d_%02d%02d",
                kind == RecordingKind::kLive ? "Live" : "Search", t.year, t.month, t.day, t.hour,
                t.minute);
  return name;
}

}  // namespace

HourlyRecorder::HourlyRecorder(std::string title, RecordingKind kind, LocalClock clock)
    : title_(std::move(title)), kind_(kind), clock_(std::move(clock)) {}

HourlyRecorder::~HourlyRecorder() { Stop(); }

void HourlyRecorder::SetTitle(std::string title) {
  std::lock_guard lock(mutex_);
  title_ = std::move(title);
}

RecordStatus HourlyRecorder::Start(const std::filesystem::path& saveFolder) {
  std::lock_guard lock(mutex_);
  saveFolder_ = saveFolder;
  // An open file is kept; only the folder used by later rotations changes.
  if (writer_.IsOpen()) return {};
  lastError_ = {};
  return OpenFileLocked(clock_());
}

RecordStatus HourlyRecorder::Stop() {
  std::lock_guard lock(mutex_);
  hourStart_.reset();
  RecordStatus status = CloseFileLocked();
  if (!status.ok()) lastError_ = status;
  return status;
}

RecordStatus HourlyRecorder::SaveData(const QV_SGOP_HEADER& record) {
  std::lock_guard lock(mutex_);
  if (!writer_.IsOpen()) return {RecordStatus::Code::kNoFile, 0, {}};
  const bool key = record.IsKeyFrame();
  if (!started_ && !key) return {};
  // Rotating only at a key frame keeps the frames that depend on the last
  // key frame in the same file, and lets the new file start decodable.
  if (key) {
    const LocalTime now = clock_();
    if (RotationDue(now)) {
      RecordStatus opened = OpenFileLocked(now);
      if (!opened.ok()) return opened;
    }
  }
  RecordStatus status = writer_.AddData(record);
  if (status.code == RecordStatus::Code::kFrameNotStorable) {
    // Frames after a missing one cannot be decoded; resume at the next key frame.
    started_ = false;
    return status;
  }
  // Any other writer error ends recording through FailLocked; later calls get kNoFile until Start
  // runs again.
  if (!status.ok()) return FailLocked(status);
  started_ = true;
  return {};
}

std::filesystem::path HourlyRecorder::CurrentFile() const {
  std::lock_guard lock(mutex_);
  return writer_.IsOpen() ? writer_.Path() : std::filesystem::path();
}

RecordStatus HourlyRecorder::LastError() const {
  std::lock_guard lock(mutex_);
  return lastError_;
}

bool HourlyRecorder::RotationDue(const LocalTime& now) const {
  if (!hourStart_) return true;
  // Measured from the top of the opening hour: a file opened at 10:20 rotates at the first key
  // frame after 11:00:00.
  const std::int64_t elapsed = now.WallSeconds() - *hourStart_;
  // A clock set back would otherwise keep one file open until it catches up.
  return elapsed > kSecondsPerFile || elapsed < 0;
}

RecordStatus HourlyRecorder::OpenFileLocked(const LocalTime& now) {
  // A failed close of the previous file aborts the rotation and ends recording.
  RecordStatus closed = CloseFileLocked();
  if (!closed.ok()) return FailLocked(closed);

  // Minutes and seconds are zeroed so rotation follows the wall-clock hour, not the opening time.
  LocalTime hour = now;
  hour.minute = 0;
  hour.second = 0;
  hourStart_ = hour.WallSeconds();

  const std::filesystem::path folder = saveFolder_ / FolderName(kind_, now);
  if (const std::error_code ec = CreateRecordingFolders(folder))
    return FailLocked({RecordStatus::Code::kCreateFailed, ec.value(), folder});

  CreatedFile created = CreateExclusiveFile(folder, title_, kExtension);
  if (!created.file)
    return FailLocked({RecordStatus::Code::kCreateFailed, created.error, created.path});
  writer_.Open_Write(std::move(created.file), std::move(created.path));
  recording_ = true;
  // The key frame that triggered a rotation is written next and sets started_ again.
  started_ = false;
  return {};
}

RecordStatus HourlyRecorder::CloseFileLocked() {
  // Both flags are cleared before closing, so they show no file even when Close fails.
  started_ = false;
  recording_ = false;
  return writer_.Close();
}

RecordStatus HourlyRecorder::FailLocked(RecordStatus status) {
  recording_ = false;
  // The writer's own close error is dropped; the failure passed in is the one kept and returned.
  writer_.Close();
  hourStart_.reset();
  started_ = false;
  lastError_ = status;
  return status;
}
