// The video window's worker side: frame intake (any thread), the play
// thread, the file loader, recording and sound hand-over, and the end of
// them all. Nothing here touches a widget or waits on the user-interface
// thread: what the screen needs is posted.
#include "window/window_player.h"

#include <algorithm>
#include <utility>

#include "QV_cMultiLanguage.h"
#include "QV_cUserDB.h"
#include "QV_cUserInfo.h"
#include "decode/video_renderer.h"
#include "pacing/frame_rate_table.h"
#include "qv_messages.h"
#include "record/hourly_recorder.h"
#include "thread_name.h"
#include "audio/audio_player.h"
#include "window/QV_c264Wnd.h"
#include "window/wave_link.h"

namespace {

// Frames the loader indexes between two publications of the frame count.
constexpr int kIndexBatch = 30;
// Sound of a local file is handed over this far ahead of its picture, so
// that it is buffered before the sound device needs it (its own buffer and a
// late turn of the play thread); it is heard with the picture all the same.
// On a crowded machine a turn can be long: the first picture after an open
// (the first decode, the scaler's set-up) took up to 0.7 s, and sound that
// runs out meanwhile is lost, as what follows comes too late to be heard.
constexpr int kSoundLeadMilliseconds = 1000;
// The lead before the file's frame rate is known.
constexpr int kSoundLeadFrames = 3;
// A file's sound is aimed this much after its picture is due: the picture,
// decoded ahead, still has its paint to go, and sound ahead of its picture
// is noticed from about 45 ms, behind it only from about 125 ms.
constexpr int kFileSoundBehindMilliseconds = 30;
// A picture waits this long at most for its sound to start (a new sound
// stream is heard about 0.1 to 0.3 s after its first sound is handed over),
// looking this often.
constexpr int kSoundStartWaitMilliseconds = 600;
constexpr int kSoundStartLookMilliseconds = 5;

// Pacing index of a rate code (rate code + 1), 0 for a code the table lacks.
int FrameCountIndex(int rateCode) {
  return rateCode >= 0 && rateCode + 1 < pacing::kFrameCountIndexes ? rateCode + 1 : 0;
}

}  // namespace

WindowPlayer::WindowPlayer(WindowHandle window) : m_Window(std::move(window)) {}

WindowPlayer::~WindowPlayer() { Finish(); }

void WindowPlayer::PreparePlay() {
  m_Timer.InitTimer();
  m_PlayThread.SetThread([this](QV_cThread& thread) { subPlay(thread); });
}

// ---- intake (any thread) ----------------------------------------------------

void WindowPlayer::PushFrame(GopPtr frame) {
  if (!frame || m_bStop) return;
  frame->arrived = std::chrono::steady_clock::now().time_since_epoch().count();
  // Sound goes to the audio window on arrival, before the frame waits for
  // its turn; frames the queue refuses (before the first key frame) are silent.
  if (frame->audioSize > 0 && frame->data && m_Queue.Accepts(frame->IsKeyFrame()))
    PassAudio(frame->Audio(), int(frame->audioSize));
  const StreamFrameQueue::PushResult result = m_Queue.Push(std::move(frame));
  if (result != StreamFrameQueue::PushResult::kQueued && result != StreamFrameQueue::PushResult::kQueuedFirstKey)
    return;
  std::lock_guard lock(m_DelayLock);
  if (result == StreamFrameQueue::PushResult::kQueuedFirstKey) m_Delay.OnFirstKeyFrame();
  m_Delay.OnFrameQueued();
}

int WindowPlayer::PlaybackDelay() {
  const int interval = m_Timer.GetFrameCount();
  const int queued = m_Queue.Size();
  std::lock_guard lock(m_DelayLock);
  return m_Delay.Answer(queued, interval);
}

void WindowPlayer::SetWaveWnd(QV_cWaveWnd* wave) {
  std::unique_lock lock(m_WaveLock);
  m_pWaveWnd = wave;
}

void WindowPlayer::PassAudio(const std::uint8_t* bytes, int length) {
  const std::int64_t picture = m_PictureDelay.Ticks();
  const std::int64_t moment =
      picture > 0 ? (std::chrono::steady_clock::now() - AudioPlayer::SoundLength(length)).time_since_epoch().count()
                  : 0;
  // Shared: many threads may hand sound over; SetWaveWnd waits for them.
  std::shared_lock lock(m_WaveLock);
  wave_link::SetAudioData(m_pWaveWnd, m_nID, m_nSubID, bytes, length, moment, picture);
}

void WindowPlayer::HandOverSound(int current) {
  std::shared_lock lock(m_WaveLock);
  if (!m_pWaveWnd) return;  // handed over from the frame on show once a window is bound
  const int interval = m_Timer.GetFrameCount();
  const int lead = interval > 0 ? std::max(kSoundLeadFrames, (kSoundLeadMilliseconds + interval - 1) / interval)
                                : kSoundLeadFrames;
  // Frames the loader has not reached yet are handed over later.
  const int last = std::min(current + lead, m_Index.GetElements() - 1);
  m_FileSound.HandOver(
      current, last, [this](int f, std::vector<std::uint8_t>& out) { return m_Index.ReadAudio(f, out); },
      [&](int f, const std::uint8_t* bytes, int length) {
        // A DVR sends a chunk of sound with the frame after its end: it began
        // its own length before that frame's moment.
        const auto start = m_Timer.FrameDue(f - current) - AudioPlayer::SoundLength(length) +
                           std::chrono::milliseconds(kFileSoundBehindMilliseconds);
        wave_link::SetAudioData(m_pWaveWnd, m_nID, m_nSubID, bytes, length, start.time_since_epoch().count());
      });
}

bool WindowPlayer::HoldPictureForSound() {
  for (;;) {
    std::optional<std::chrono::steady_clock::duration> hold;
    {
      std::shared_lock lock(m_WaveLock);
      hold = m_FileSound.PictureHold([this] { return wave_link::StartLateness(m_pWaveWnd); },
                                     std::chrono::milliseconds(kSoundStartWaitMilliseconds));
    }
    if (hold) {
      // The sound of this moment is heard that much later than its schedule said.
      if (*hold > hold->zero()) m_Timer.SetBuffer(int(std::chrono::ceil<std::chrono::milliseconds>(*hold).count()));
      return true;
    }
    if (!m_Timer.Rest(kSoundStartLookMilliseconds)) return false;
  }
}

void WindowPlayer::ResetSound() {
  // Through the gate: a pause pressed as the file loops or seeks keeps the
  // sound stopped even when this lands after it.
  std::shared_lock lock(m_WaveLock);
  m_FileSound.Restart(m_pWaveWnd);
}

// ---- play thread ------------------------------------------------------------

void WindowPlayer::subPlay(QV_cThread& thread) {
  NameThisThread("karv-play");
  m_nCurrent = 0;
  if (m_nMode == kStreamMode) {
    if (m_bRecordAtStart && !m_bStop) StartRecording();
    PlayStream();
  } else {
    PlayFile(thread);
  }
}

void WindowPlayer::PlayStream() {
  // Before the first frames come, not on their way to the screen.
  if (m_pRenderer) m_pRenderer->OpenDecoder();
  while (!m_bStop) {
    // While buffering, a non-key head can only wait for more frames: the
    // thread sleeps on the queue until they come rather than asking the timer
    // again and again, and the timer then paces from the moment they came.
    const auto head = m_Queue.WaitHead(m_Timer.StreamHold());
    if (!head) return;
    if (head->woken) {
      // Shown again: the newest picture decoded while hidden is drawn, as a
      // playback that ended meanwhile sends no other.
      if (m_pRenderer && m_pRenderer->DrawUndrawn() == RenderResult::kShown) RequestRepaint();
      continue;
    }
    if (head->waited) m_Timer.BufferedUntilNow();
    if (head->key) {
      m_Timer.SetFrameCount(FrameCountIndex(head->rateCode));
      m_Timer.SetPal(head->pal != 0);
    }
    const QV_cTimer::StreamAnswer answer = m_Timer.DelayTime_neo(head->queued);
    if (answer == QV_cTimer::StreamAnswer::kStopped) return;
    // While buffering a key frame is still shown; other frames wait.
    if (answer == QV_cTimer::StreamAnswer::kBuffering && !head->key) continue;
    // When the bound dropped the paced head meanwhile, the new head is a key
    // frame and takes its turn: a flooded window still shows pictures.
    if (GopPtr frame = m_Queue.Pop()) PlayFrame(*frame);
  }
}

void WindowPlayer::PlayFrame(const QV_SGOP_HEADER& record, bool show) {
  if (m_nMode == kStreamMode) SaveData(record);
  int requested = 1;
  if (record.IsKeyFrame()) m_nSnapshotState.compare_exchange_strong(requested, 2);
  // The renderer is made by InitEnvironment, before the play thread starts.
  if (!m_pRenderer || !record.data) return;
  if (m_nMode == kStreamMode && !m_bLive && record.recorded != m_tRecordedShown) {
    m_tRecordedShown = record.recorded;
    const bool known = record.recorded > 0;
    m_pRenderer->SetRecordedTime(known ? QV_cUserDB::EventTimeText(std::time_t(record.recorded)) : QString());
  }
  ++m_nDecoded;
  if (m_pRenderer->DecordingData(record.data.get(), int(record.videoSize), record.arrived, show) !=
          RenderResult::kShown ||
      !show)
    return;
  PictureShown();
}

void WindowPlayer::PictureShown() {
  ++m_nShown;
  TakeSnapshot();
  RequestRepaint();
}

void WindowPlayer::RequestRepaint() {
  // One queued repaint at a time; paintEvent copies whatever image is newest.
  // Handed over through the platform (an order ThreadSanitizer sees), and
  // dropped if the window is gone by then.
  if (m_bRepaintPending.exchange(true)) return;
  // The window holds its player: while the window is there, so is this.
  PostToUiThread([this, window = m_Window] {
    if (auto alive = window.lock()) {
      m_bRepaintPending = false;
      static_cast<QV_c264Wnd*>(*alive)->update();
    }
  });
}

void WindowPlayer::TakeSnapshot() {
  int due = 2;
  if (!m_nSnapshotState.compare_exchange_strong(due, 0)) return;
  QImage snapshot = m_pRenderer->SnapshotPicture();
  // The picture is handed over on the user-interface thread, where the page
  // that asked for it reads it.
  PostToUiThread([window = m_Window, snapshot = std::move(snapshot)]() mutable {
    if (auto alive = window.lock()) static_cast<QV_c264Wnd*>(*alive)->DeliverSnapshot(std::move(snapshot));
  });
}

// ---- file mode ------------------------------------------------------------------

void WindowPlayer::PlayFile(QV_cThread& thread) {
  while (thread.WaitWhilePaused()) {
    const int current = m_nCurrent;
    // A pause pressed while the frame was awaited holds before it is decoded.
    if (!WaitForFileFrame(current) || !m_Timer.WaitWhilePaused()) return;
    // Paced at its own rate from the first frame on.
    m_Timer.SetFrameCount(m_Index.GetFrameCount(current));
    // The sound first: after a restart the picture waits for it to start.
    HandOverSound(current);
    // Decoded and drawn before it is due: only its paint is left then.
    GopPtr frame = m_Index.GetVideo(current);
    if (frame) PlayFrame(*frame, /*show=*/false);
    if (!HoldPictureForSound() || !m_Timer.DelayTime()) return;
    if (!frame) {
      // Past the end of a fully indexed file (or a frame that can no longer
      // be read): start again.
      m_nCurrent = 0;
      ResetSound();
      continue;
    }
    if (m_pRenderer && m_pRenderer->ShowDrawn()) PictureShown();
    m_nBarRate = FrameCountIndex(frame->rateCode);
    m_nBarPos = current;
    AdvanceFile(current);
  }
}

bool WindowPlayer::WaitForFileFrame(int index) {
  std::unique_lock lock(m_LoadLock);
  m_LoadProgress.wait(lock, [&] { return m_bStop || m_bLoadDone || index < m_Index.GetElements(); });
  // A file with no playable frame stays black until the window closes.
  if (!m_bStop && m_bLoadDone && m_Index.GetElements() == 0) m_LoadProgress.wait(lock, [&] { return bool(m_bStop); });
  return !m_bStop;
}

void WindowPlayer::AdvanceFile(int played) {
  const int target = m_nSeekTarget.exchange(0);
  int next = played + 1;
  bool restart = false;
  if (target != 0) {
    next = target;
    restart = target >= m_nFileFrameCount;
    m_bSeekDone = true;  // the bar's timer gives the slider back
  } else {
    std::lock_guard lock(m_LoadLock);
    restart = m_bLoadDone && next >= m_Index.GetElements();
  }
  if (restart) next = 0;
  if (target != 0 || restart) ResetSound();  // once, whether seeking, looping or both
  m_nCurrent = next;
}

void WindowPlayer::LoadFile(std::filesystem::path path, VideoRenderer* renderer) {
  NameThisThread("karv-load");
  const bool opened = m_Index.Open(path);
  bool first = true;
  while (opened && !m_bLoadStop) {
    if (m_Index.ReadGopHead(kIndexBatch) == 0) break;
    if (first) {
      first = false;
      m_nCurrent = 0;
      m_Timer.SetPal(m_Index.GetPal());
      PostTo(m_Window, UM_FILE_READY, 0, 0);
    }
    m_nFileFrameCount = m_Index.GetElements();
    {
      std::lock_guard lock(m_LoadLock);
      m_LoadProgress.notify_all();
    }
    // While the play thread starts on the first frames and hands their sound
    // over: the first picture then has only its decode and draw to go.
    if (renderer) std::exchange(renderer, nullptr)->OpenDecoder();
  }
  if (opened) m_nFileFrameCount = m_Index.GetElements();
  std::lock_guard lock(m_LoadLock);
  m_bLoadDone = true;
  m_LoadProgress.notify_all();
}

// ---- recording ---------------------------------------------------------------------

void WindowPlayer::StartLoading(std::filesystem::path path) {
  m_LoadThread =
      std::thread([this, path = std::move(path), renderer = m_pRenderer.get()] { LoadFile(path, renderer); });
}

void WindowPlayer::StartRecording() {
  if (!m_pRecorder) return;
  const RecordStatus status =
      m_pRecorder->Start(std::filesystem::path(QV_cUserDB::GetSaveFilePath().toStdString()));
  if (!status.ok()) ReportRecording(status, /*wanted=*/true);
}

void WindowPlayer::StopRecording() {
  // A failed close can be the first sign of frames that never reached the disk.
  const RecordStatus status = m_pRecorder->Stop();
  if (!status.ok()) ReportRecording(status);
}

void WindowPlayer::SaveData(const QV_SGOP_HEADER& record) {
  if (!m_pRecorder) return;
  const RecordStatus status = m_pRecorder->SaveData(record);
  if (status.code == RecordStatus::Code::kFrameNotStorable) {
    ++m_nRecordSkipped;
    // Said once per file: a stream of such frames must not flood the status line.
    if (status.path == m_RecordSkipReported) return;
    m_RecordSkipReported = status.path;
  } else if (!status.StopsRecording()) {
    return;
  }
  ReportRecording(status, status.StopsRecording());
}

void WindowPlayer::ReportRecording(const RecordStatus& status, bool wanted) {
  // Posted: the play thread never waits for the user-interface thread. The
  // site is looked up by its key there: it may be gone by then.
  const QString key = wanted ? m_strSiteKey : QString();
  PostToUiThread([key, live = m_bLive != 0, name = m_strSiteName,
                  text = QV_cMultiLanguage::GetTrans(QString::fromStdString(status.Text()))]() mutable {
    if (QV_cUserInfo* site = key.isEmpty() ? nullptr : QV_cUserDB::FindSite(key, nullptr, nullptr)) {
      if (!(live ? site->GetLiveSave() : site->GetSearchSave())) return;
      live ? site->SetLiveSave(0) : site->SetSearchSave(0);
      QV_cUserDB::QVMessage(UM_RECORD_FLAG, AsWParam(site), 0);  // the pages' Save boxes follow
      // The status list is too narrow for a path and its cause: the whole text in a box.
      QV_cUserDB::ShowNotice(name + ": " + text);
    }
    QV_cUserDB::QVMessage(UM_STATUS_TEXT, AsWParam(&name), AsLParam(&text));
  });
}

// ---- ending -------------------------------------------------------------

void WindowPlayer::RequestStop() {
  m_bStop = true;
  m_Timer.Stop();
  m_Queue.Stop();
  m_bLoadStop = true;
  {
    std::lock_guard lock(m_LoadLock);
    m_LoadProgress.notify_all();
  }
  m_PlayThread.RequestStop();
}

void WindowPlayer::Finish() {
  if (m_bFinished) return;
  m_bFinished = true;
  RequestStop();
  m_PlayThread.Join();
  if (m_LoadThread.joinable()) m_LoadThread.join();
  if (m_pRecorder) StopRecording();
  m_pRecorder.reset();
  m_Index.Close();
  m_pRenderer.reset();  // the decoder goes with it
}
