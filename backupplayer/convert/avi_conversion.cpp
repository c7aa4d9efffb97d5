/*
 * Runs one conversion on two QV_cThread workers that share the index and a small scan state. The
 * write worker runs Convert, which checks the paths, opens the source, starts the scan worker and
 * then copies frames as fast as the scan publishes them. m_nScanned and m_bScanEnded change only
 * under m_scanLock, and each change is followed by a notify that WaitForFrame sleeps on. Cancel
 * and Abandon only set flags, which the frame loop sees at its next wait and the scan at its next
 * batch.
 */
#include "convert/avi_conversion.h"

#include "avi/avi_writer.h"
#include "convert/avi_stream_setup.h"
#include "convert/conversion_paths.h"
#include "convert/payload_window.h"
#include "convert/unfinished_conversions.h"
#include "record/recording_format.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <system_error>

namespace convert {

namespace {

constexpr std::size_t kWriteBufferBytes = 0x100000;
constexpr int kScanBatch = 256;           // frames indexed between two hand-overs to the writer
constexpr int kProgressEvery = 30;        // frames between two progress reports
constexpr int kRangeWhileScanning = 1000;  // progress range until more frames are known

std::string Quoted(const std::filesystem::path& p) {
  std::string quoted(1, '"');
  quoted += p.string();
  quoted += '"';
  return quoted;
}

// Frame type of the DVR's frame descriptor that leads the frame's data
// (word 0 bits 30-31); 0 marks a key frame.
bool IsKeyFrame(const std::uint8_t* descriptor) { return (descriptor[3] >> 6) == 0; }

bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

// Only a file this conversion made goes; never a device such as /dev/full.
void RemoveTarget(const std::filesystem::path& target) {
  std::error_code ignored;
  // symlink_status does not follow links, so a link at this path is not removed and the file it
  // points to is never touched.
  if (std::filesystem::is_regular_file(std::filesystem::symlink_status(target, ignored)))
    std::filesystem::remove(target, ignored);
}

// Whether what was written to file (or into folder) has reached the disk.
bool SyncToDisk(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  // errno is saved across close so that the caller's strerror reports the open or fsync failure.
  const int error = errno;
  ::close(fd);
  errno = error;
  return synced;
}

}  // namespace

AviConversion::AviConversion(std::filesystem::path source, std::filesystem::path target, Options options)
    : m_strSource(std::move(source)), m_strTarget(std::move(target)), m_options(options) {}

AviConversion::~AviConversion() {
  // Abandon comes first so that the workers stop at their next frame; otherwise the destructor
  // would wait for a whole conversion to finish.
  Abandon();
  Join();
}

void AviConversion::Start(ProgressFn progress, FinishedFn finished) {
  // Returns at once when m_write is already set up, so a second Start changes neither the
  // callbacks nor the workers.
  if (m_write.IsInit()) return;
  m_progress = std::move(progress);
  m_finished = std::move(finished);
  m_write.SetThread([this](QV_cThread&) { WriteAvi(); });
  m_write.SetPlay();
}

void AviConversion::Cancel() {
  m_bCancel = true;
  // The notify is made under the lock, so a WaitForFrame that has tested its predicate but not yet
  // slept cannot miss this wake-up.
  std::lock_guard lock(m_scanLock);
  m_scanChanged.notify_all();
}

void AviConversion::Abandon() {
  // The flag is set before Cancel wakes the loop, so Convert sees it as soon as the loop ends.
  m_bAbandon = true;
  Cancel();
}

void AviConversion::Join() { m_write.Join(); }

Result AviConversion::Run(ProgressFn progress) {
  Start(std::move(progress));
  Join();
  return m_result;
}

void AviConversion::ScanIndex(QV_cThread& self) {
  for (;;) {
    // Once the conversion is cancelled or the thread is asked to stop, the batch is skipped and
    // counts as adding nothing. This ends the scan the same way as reaching the end of the index
    // does.
    const int added = (m_bCancel || self.StopRequested()) ? 0 : m_index.ReadGopHead(kScanBatch);
    std::lock_guard lock(m_scanLock);
    m_nScanned = m_index.GetElements();
    if (added == 0) m_bScanEnded = true;
    m_scanChanged.notify_all();
    if (added == 0) return;
  }
}

bool AviConversion::WaitForFrame(int i) {
  std::unique_lock lock(m_scanLock);
  m_scanChanged.wait(lock, [&] { return m_bCancel || i < m_nScanned || m_bScanEnded; });
  // After the scan has ended, i == m_nScanned returns false and ends the frame loop: with 40
  // frames indexed, i = 40 is the first one refused.
  return !m_bCancel && i < m_nScanned;
}

void AviConversion::StopScan() {
  m_scan.RequestStop();
  m_scan.Join();
}

void AviConversion::ReportProgress(int position) {
  if (!m_progress) return;
  int range;
  {
    std::lock_guard lock(m_scanLock);
    // While the scan runs the range is at least 1000, so 300 indexed frames show 1000 and 1500
    // show 1500; once the scan has ended the range is the exact count. The lock is released before
    // the callback runs.
    range = m_bScanEnded ? m_nScanned : std::max(kRangeWhileScanning, m_nScanned);
  }
  m_progress(position, range);
}

void AviConversion::WriteAvi() {
  m_result = Convert();
  if (m_finished) m_finished(m_result);
}

bool AviConversion::OpenSource(PayloadWindow& payloads, std::string& why) {
  // Checked before open(): a FIFO would block it beyond the reach of Cancel.
  std::string reason = SourceTypeProblem(m_strSource);
  if (reason.empty()) {
    int error = 0;
    std::error_code ec;
    // A directory is refused here with EISDIR, because open() for reading would accept it.
    if (std::filesystem::is_directory(m_strSource, ec))
      error = EISDIR;
    else if (m_index.Open(m_strSource, &error) && payloads.Open(m_strSource, &error))
      return true;
    reason = std::strerror(error);
  }
  why = "Cannot open " + Quoted(m_strSource) + ": " + reason;
  return false;
}

Result AviConversion::Convert() {
  Result result;
  if (SameFile(m_strSource, m_strTarget)) {
    result.error = "Cannot convert " + Quoted(m_strSource) + " into itself";
    return result;
  }
  if (const std::string why = TargetTypeProblem(m_strTarget); !why.empty()) {
    result.error = "Cannot create " + Quoted(m_strTarget) + ": " + why;
    return result;
  }
  PayloadWindow payloads;
  if (!OpenSource(payloads, result.error)) return result;
  m_scan.SetThread([this](QV_cThread& self) { ScanIndex(self); });
  m_scan.SetPlay();

  const std::filesystem::path work = WritesInPlace(m_strTarget) ? m_strTarget : WorkFile(m_strTarget);
  std::optional<ConversionNote> note;
  if (!m_options.notesFolder.empty()) note.emplace(m_options.notesFolder, m_strSource, m_strTarget);
  SAviWriter writer(kWriteBufferBytes, m_options.riffSizeLimit);
  const AviStreams streams = AddStreams(writer);
  StreamShape shape;
  // The headers are filled with the default shape before Open, and again after the loop with what
  // the frames said.
  if (streams.ok()) DescribeStreams(streams, shape);
  if (!streams.ok() || !writer.Open(work)) {
    StopScan();
    result.error = writer.GetError();
    if (writer.CreatedFile()) RemoveTarget(work);
    return result;
  }

  // Rate and picture size follow the recording's group headers: PAL once any
  // group says so, the last group's rate, the last valid resolution.
  bool failed = false;
  int i = 0;
  for (; WaitForFrame(i); ++i) {
    const auto frame = m_index.GetEntry(i);
    const std::uint8_t* data = frame ? payloads.Get(frame->offset, frame->videoSize + frame->audioSize) : nullptr;
    if (!data) {
      result.error = "Cannot read " + Quoted(m_strSource) + " at frame " + std::to_string(i + 1) + ": " +
                     payloads.LastProblem();
      failed = true;
      break;
    }
    // The index holds only frames that start with a whole descriptor.
    const std::uint32_t video = frame->videoSize;
    bool ok = writer.WriteChunk(streams.video, data, video,
                                IsKeyFrame(data) ? SAviWriter::kFlagKeyFrame : 0);
    // Audio goes in whole 16-byte blocks: with audioSize 40, two blocks are written and the last 8
    // bytes are left out.
    for (std::uint32_t a = 0; ok && a + kAudioBlockBytes <= frame->audioSize; a += kAudioBlockBytes)
      ok = writer.WriteChunk(streams.audio, data + video + a, kAudioBlockBytes, SAviWriter::kFlagKeyFrame);
    if (!ok) {
      result.error = writer.GetError();
      failed = true;
      break;
    }
    shape.pal = shape.pal || frame->pal != 0;
    shape.rateCode = frame->rateCode;
    if (const auto size = rec264::PictureSizeOf(frame->resolution, shape.pal)) {
      shape.width = size->width;
      shape.height = size->height;
    }
    if (i % kProgressEvery == 0) ReportProgress(i);
  }
  StopScan();
  // The break happens before ++i, so a failure at frame index 7 reports the 7 frames before it.
  result.frames = i;
  if (m_bAbandon) {
    // Nothing of it is kept; the writer lets go of the file as it goes.
    RemoveTarget(work);
    if (note) note->Keep();
    result.outcome = Outcome::kAbandoned;
    return result;
  }

  DescribeStreams(streams, shape);
  // A close error is recorded only when no earlier error was, so the first cause is the one
  // reported.
  if (!writer.Close() && !failed) {
    result.error = writer.GetError();
    failed = true;
  }
  // A cancel before the first frame is not a failure; it ends as kCancelled with 0 frames.
  if (!failed && i == 0 && !m_bCancel) {
    result.error = "Cannot convert " + Quoted(m_strSource) + ": no frame was found in it";
    failed = true;
  }
  if (!failed && work != m_strTarget && !PutInPlace(work, result.error)) failed = true;
  if (failed) {
    RemoveTarget(work);
    result.outcome = Outcome::kFailed;
    return result;
  }
  result.outcome = m_bCancel ? Outcome::kCancelled : Outcome::kDone;
  if (result.outcome == Outcome::kDone) NoteUnconvertedTail(result);
  ReportProgress(i);
  return result;
}

bool AviConversion::PutInPlace(const std::filesystem::path& work, std::string& why) const {
  if (!SyncToDisk(work)) {
    why = "Cannot write " + Quoted(work) + ": " + std::strerror(errno);
    return false;
  }
  // The fsync comes first, so after a crash the target's name never points at data that was still
  // only in memory.
  if (std::rename(work.c_str(), m_strTarget.c_str()) != 0) {
    why = "Cannot rename " + Quoted(work) + " to " + Quoted(m_strTarget) + ": " + std::strerror(errno);
    return false;
  }
  // The new name reaches the disk too.
  SyncToDisk(m_strTarget.parent_path().empty() ? "." : m_strTarget.parent_path());
  return true;
}

void AviConversion::NoteUnconvertedTail(Result& result) const {
  std::error_code ec;
  const std::uint64_t size = std::filesystem::file_size(m_strSource, ec);
  const std::uint64_t end = m_index.IndexedEnd();
  // A size error, or a source no longer than the indexed end, leaves both fields 0. A size of
  // 10000000 with an end of 9000000 gives damagedAt 9000000 and bytesLeft 1000000.
  if (ec || size <= end) return;
  result.damagedAt = end;
  result.bytesLeft = size - end;
}

}  // namespace convert
