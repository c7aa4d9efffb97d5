#pragma once
// What a video window's threads use, apart from the widget: the frame queue
// and its pacing clock, the decoder and renderer, the file index, the
// recorder, the link to the audio window, and the play and loader threads
// themselves (ffplay's VideoState). The window and the threads share it, so
// it outlives a window that goes while its threads are still ending:
// - RequestStop (any thread) asks the threads to end and returns at once;
// - Finish (on a worker: FinishApart, background_job.h) joins them, closes
//   the recording whole and frees the decoder, the renderer and the index.
//   Once the window has left the player to it, the window no longer touches
//   the renderer, the recorder or the index.
// The threads reach the window only by posted calls through its handle,
// which are dropped once the window is gone. Identity (mode, ids, site) is
// set on the user-interface thread before the play thread starts.
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <thread>

#include "frame_sink.h"
#include "pacing/QV_cThread.h"
#include "pacing/QV_cTimer.h"
#include "pacing/playback_request_delay.h"
#include "record/QV_c02_IndexInfo.h"
#include "ui_thread.h"
#include "window/file_sound_gate.h"
#include "window/picture_delay.h"
#include "window/stream_frame_queue.h"

class HourlyRecorder;
class QV_cWaveWnd;
class VideoRenderer;
struct RecordStatus;

struct WindowPlayer {
  // Live frames kept queued at most (seconds of video); playback frames are
  // paced by the site's delay answer and get a wider margin.
  static constexpr double kLiveQueueSeconds = 3.0;
  static constexpr double kPlaybackQueueSeconds = 10.0;
  enum Mode { kFileMode = 0, kStreamMode = 1 };

  explicit WindowPlayer(WindowHandle window);
  // Finishes (below) what was not finished.
  ~WindowPlayer();
  WindowPlayer(const WindowPlayer&) = delete;
  WindowPlayer& operator=(const WindowPlayer&) = delete;

  // ---- any thread ------------------------------------------------------
  void PushFrame(GopPtr frame);
  // Milliseconds the site should wait before asking for the next second of playback.
  int PlaybackDelay();
  void RequestStop();
  // Waits until no thread hands sound to the old audio window.
  void SetWaveWnd(QV_cWaveWnd* wave);

  // ---- user-interface thread ----------------------------------------------
  // The pacing clock, and the play thread (not started).
  void PreparePlay();
  // File mode: starts the loader thread, which also sets up the decoder of
  // the renderer made by then.
  void StartLoading(std::filesystem::path path);
  void StartRecording();
  void StopRecording();
  // Stops the threads and joins them, then ends the recording and frees what
  // they used. On a worker once the window has gone; never on one of the
  // player's own threads.
  void Finish();

  // ---- play thread ----------------------------------------------------------
  void subPlay(QV_cThread& thread);
  void PlayStream();
  // Records (stream mode), decodes and draws a frame; shows its picture
  // unless show is false (the renderer keeps it back until ShowDrawn).
  void PlayFrame(const QV_SGOP_HEADER& record, bool show = true);
  // A new picture is on its way to the screen.
  void PictureShown();
  void PlayFile(QV_cThread& thread);
  void AdvanceFile(int played);
  bool WaitForFileFrame(int index);
  void TakeSnapshot();
  void RequestRepaint();
  void SaveData(const QV_SGOP_HEADER& record);
  // Says a recording problem in the status list. A failure that ends a
  // recording the site still wants (wanted) also switches the site's flag
  // off, so its Save box shows it, and tells the operator the whole cause;
  // the first window to fail says it, the others of the same stop find the
  // flag off and stay silent.
  void ReportRecording(const RecordStatus& status, bool wanted = false);
  // Sound. Live sound is due with the picture of its moment: a picture's
  // delay after it arrives, less its own length (a DVR sends each chunk once
  // it is complete).
  void PassAudio(const std::uint8_t* bytes, int length);
  void ResetSound();
  // File mode: hands over the sound due ahead of frame current's picture,
  // before that frame is let through.
  void HandOverSound(int current);
  // File mode: a picture whose sound is starting waits until it is heard (a
  // while at most), and the schedule moves on by as long as that start is
  // late. False once the window stops.
  bool HoldPictureForSound();
  // ---- loader thread ----------------------------------------------------------
  void LoadFile(std::filesystem::path path, VideoRenderer* renderer);

  const WindowHandle m_Window;

  // Identity (user-interface thread, before the play thread starts).
  std::atomic<int> m_nMode{kFileMode};
  std::atomic<int> m_nID{-1};  // read by the threads that hand sound over
  std::atomic<int> m_nSubID{0};
  std::atomic<int> m_bLive{0};
  std::atomic<bool> m_bRecordAtStart{false};  // the site wanted recording as the window was set up
  QString m_strSiteName;
  QString m_strSiteKey;  // the site's database key: a posted report looks the site up by it

  // Sound.
  mutable std::shared_mutex m_WaveLock;  // a thread handing sound over holds it shared
  QV_cWaveWnd* m_pWaveWnd = nullptr;
  FileSoundGate m_FileSound;  // pause, play and the play thread's restarts, in order

  // Stream mode.
  StreamFrameQueue m_Queue{kLiveQueueSeconds};
  std::mutex m_DelayLock;
  PlaybackRequestDelay m_Delay;

  // File mode.
  QV_c02_IndexInfo m_Index;
  std::atomic<int> m_nFileFrameCount{100};
  std::atomic<int> m_nCurrent{0};
  std::atomic<int> m_nSeekTarget{0};
  std::atomic<int> m_nBarRate{0};
  std::atomic<int> m_nBarPos{0};
  std::atomic<bool> m_bSeekDone{false};  // the play thread did a seek; the slider may move again
  std::atomic<bool> m_bLoadStarted{false};
  std::mutex m_LoadLock;
  std::condition_variable m_LoadProgress;
  bool m_bLoadDone = false;  // guarded by m_LoadLock
  std::atomic<bool> m_bLoadStop{false};
  std::thread m_LoadThread;

  // Drawing.
  std::unique_ptr<VideoRenderer> m_pRenderer;
  std::atomic<bool> m_bRepaintPending{false};
  std::atomic<int> m_nSnapshotState{0};  // 0 none, 1 requested, 2 take it with the next drawn frame
  std::atomic<std::uint64_t> m_nShown{0};
  std::atomic<std::uint64_t> m_nDecoded{0};
  std::int64_t m_tRecordedShown = 0;  // play thread: the recorded second drawn on the picture
  // From a stream frame's arrival to its picture handed to the window system.
  PictureDelay m_PictureDelay;

  // Recording (stream mode only).
  std::unique_ptr<HourlyRecorder> m_pRecorder;
  std::atomic<std::uint64_t> m_nRecordSkipped{0};
  std::filesystem::path m_RecordSkipReported;  // play thread: file whose skipped frame was reported

  // Threads and ending.
  QV_cTimer m_Timer;
  std::atomic<bool> m_bStop{false};
  bool m_bFinished = false;
  QV_cThread m_PlayThread;  // last: joined before the members above go
};
