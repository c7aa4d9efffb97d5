#pragma once
// Converts one .264 recording into an AVI file with OpenDML indexes.
//
// Two workers: the scan walks the recording's headers and builds the frame
// table (QV_c02_IndexInfo); the write worker takes each indexed frame's
// payload and hands the video and its audio blocks to the AVI writer. The
// payloads are read in file order through a large window (PayloadWindow). The
// writer never overtakes the scan: it waits until the scan has indexed the
// next frame or has ended. A recording cut off anywhere converts up to its
// last whole frame.
//
// The AVI is written under a name that says it is unfinished (WorkFile of
// the target), flushed to the disk once complete, and only then renamed to
// the target: a file under the target's name is always whole.
//
// A conversion that fails (source unreadable, no frame in it, target not
// creatable, a write refused, disk full) reports why, naming the file, and
// removes its unfinished file. A source that is not a regular file, or a
// FIFO or socket as the target, is refused before anything is opened:
// opening a FIFO would block beyond the reach of Cancel. A cancelled one
// completes the AVI with the frames written so far. One that stops at damage
// before the end of the recording keeps the AVI of the frames before it and
// says where it stopped. One abandoned (the program closes under it, or the
// object goes first) removes its unfinished file and keeps its note (see
// unfinished_conversions.h), so that the next start tells the operator.
#include "pacing/QV_cThread.h"
#include "record/QV_c02_IndexInfo.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>

namespace convert {

class PayloadWindow;

enum class Outcome { kDone, kCancelled, kFailed, kAbandoned };

struct Result {
  Outcome outcome = Outcome::kFailed;
  int frames = 0;     // video frames written
  std::string error;  // kFailed: what failed, with the file and the reason
  // kDone: where the recording stopped holding whole frames before its end
  // (the first byte not converted) and how many bytes from there on were
  // left out; both 0 when the whole recording was converted.
  std::uint64_t damagedAt = 0;
  std::uint64_t bytesLeft = 0;
};

struct Options {
  // Size at which the first RIFF continues in an "AVIX"; only tests lower it.
  std::uint32_t riffSizeLimit = 0x3F000000;
  // Where the conversion notes itself while it runs; empty: no note.
  std::filesystem::path notesFolder;
};

class AviConversion {
 public:
  // Both run on the write worker; they must not wait for the user-interface
  // thread. position = frames written; range = frames indexed so far, at
  // least 1000 while the scan is still running, the final count once it has ended.
  using ProgressFn = std::function<void(int position, int range)>;
  using FinishedFn = std::function<void(const Result&)>;

  AviConversion(std::filesystem::path source, std::filesystem::path target, Options options = {});
  // Abandons the conversion and joins both workers.
  ~AviConversion();
  AviConversion(const AviConversion&) = delete;
  AviConversion& operator=(const AviConversion&) = delete;

  // Starts the workers (once). finished runs last, after the scan has been
  // joined, on the write worker.
  void Start(ProgressFn progress = {}, FinishedFn finished = {});
  // Both workers stop at their next frame; the AVI is completed.
  void Cancel();
  // Both workers stop at their next frame; the unfinished file is removed.
  void Abandon();
  // Waits until both workers have ended.
  void Join();
  // Start, Join and the result, on the calling thread.
  Result Run(ProgressFn progress = {});

  // Valid once the workers have ended.
  const Result& GetResult() const { return m_result; }
  const std::filesystem::path& Source() const { return m_strSource; }
  const std::filesystem::path& Target() const { return m_strTarget; }

 private:
  void ScanIndex(QV_cThread& self);
  void WriteAvi();
  Result Convert();
  // Opens the source for the scan and for the payloads; false with why.
  bool OpenSource(PayloadWindow& payloads, std::string& why);
  // The complete AVI at work reaches the disk and takes the target's name;
  // false with why.
  bool PutInPlace(const std::filesystem::path& work, std::string& why) const;
  // Waits until frame i is indexed (true) or the scan has ended without it
  // or the conversion was cancelled (false).
  bool WaitForFrame(int i);
  void StopScan();
  void ReportProgress(int position);
  // Fills in damagedAt and bytesLeft once the scan has ended.
  void NoteUnconvertedTail(Result& result) const;

  const std::filesystem::path m_strSource;
  const std::filesystem::path m_strTarget;
  const Options m_options;
  ProgressFn m_progress;
  FinishedFn m_finished;

  QV_c02_IndexInfo m_index;
  std::atomic<bool> m_bCancel{false};
  std::atomic<bool> m_bAbandon{false};
  std::mutex m_scanLock;
  std::condition_variable m_scanChanged;
  int m_nScanned = 0;       // guarded by m_scanLock
  bool m_bScanEnded = false;  // guarded by m_scanLock

  Result m_result;
  QV_cThread m_scan;
  QV_cThread m_write;  // last: joined before the members above go
};

}  // namespace convert
