/*
 * Hosts one recording at a time. OpenFile refuses an unplayable source type, closes the current
 * video and audio windows, then builds a new pair wired together, records the path and fires
 * onPlayingChanged. CloseWindows tears the pair down and fires the callback only when a file was
 * open, so the frame's title and commands follow. The dialogs and message boxes sit behind virtual
 * methods.
 */
#include "shell/CQV_RewindView.h"

#include "audio/QV_cWaveWnd.h"
#include "convert/QV_cConvert.h"
#include "convert/conversion_paths.h"
#include "program_folder.h"
#include "qv_messages.h"
#include "ui_thread.h"
#include "window/QV_c264Wnd.h"

#include <QMessageBox>
#include <QResizeEvent>

CQV_RewindView::CQV_RewindView(QWidget* parent) : QWidget(parent) {
  QPalette black = palette();
  black.setColor(QPalette::Window, Qt::black);
  setPalette(black);
  setAutoFillBackground(true);
}

CQV_RewindView::~CQV_RewindView() { CloseWindows(); }

QString CQV_RewindView::ChooseFile() { return convert::ChooseRecording(this); }

void CQV_RewindView::ShowError(const QString& text) { QMessageBox::warning(this, window()->windowTitle(), text); }

void CQV_RewindView::ShowUnfinished(const QString& text) {
  QMessageBox::warning(this, QStringLiteral("Convert File"), text);
}

void CQV_RewindView::TellUnfinishedConversions() {
  // Collecting removes each leftover note and work file even when no message follows; an empty
  // text means none was found.
  const QString text = QV_cConvert::UnfinishedText(convert::CollectUnfinished(convert::NotesFolder()));
  if (!text.isEmpty()) ShowUnfinished(text);
}

void CQV_RewindView::OnFileOpen() {
  const QString path = ChooseFile();
  if (!path.isEmpty()) OpenFile(path);
}

void CQV_RewindView::OpenFile(const QString& path) {
  // The video window's reader would block for good opening a FIFO; what
  // plays now keeps playing.
  if (const std::string why = convert::SourceTypeProblem(path.toStdString()); !why.empty()) {
    ShowError(QStringLiteral("Cannot open \"%1\": %2").arg(path, QString::fromStdString(why)));
    return;
  }
  // The old windows' threads are joined before the new ones start.
  CloseWindows();

  // m_pVideo becomes non-null here, which is what CanConvert reads, so "Convert to avi" goes off
  // from this point.
  m_pVideo = new QV_c264Wnd(this);
  m_pVideo->InitWnd(m_bMute);
  m_pVideo->InitEnvironment(0, QString::fromStdString(program_folder::Root().string()));
  m_pVideo->SetFileName(path);
  m_pVideo->setGeometry(0, 0, width(), height());
  m_pVideo->raise();
  m_pVideo->show();

  m_pWave = new QV_cWaveWnd(this);
  m_pWave->hide();
  m_pVideo->SetWaveWnd(m_pWave);
  // Init takes m_bMute's address, so the member must outlive the audio window; CloseWindows
  // deletes that window, and the destructor runs CloseWindows.
  m_pWave->Init(&m_bMute);
  m_pWave->SetFile();
  m_pWave->SetMute(m_bMute);
  m_strFile = path;
  if (onPlayingChanged) onPlayingChanged();
}

void CQV_RewindView::RunConversion() {
  convert::Options options;
  options.notesFolder = convert::NotesFolder();
  QV_cConvert dialog(this, options);
  dialog.DoModal();
}

void CQV_RewindView::OnConvertAvi() {
  if (CanConvert()) RunConversion();
}

LRESULT CQV_RewindView::OnMessage(UINT msg, WPARAM, LPARAM) {
  if (msg == UM_CLOSE_VIDEO) return OnCloseVideo();
  return 0;
}

LRESULT CQV_RewindView::OnCloseVideo() {
  CloseWindows();
  return 0;
}

void CQV_RewindView::CloseWindows() {
  // The sound first: it stops at once, not after the video window's threads
  // have been joined; a closed audio window ignores what they still hand over.
  if (m_pWave) m_pWave->Close();
  if (m_pVideo) {
    // The video window drops its pointer to the audio window before it is destroyed, because
    // m_pWave is deleted after it.
    m_pVideo->SetWaveWnd(nullptr);
    m_pVideo->DestroyWindow();
    delete m_pVideo;
    m_pVideo = nullptr;
  }
  delete m_pWave;
  m_pWave = nullptr;
  // With nothing playing, it returns here without firing the callback.
  if (m_strFile.isEmpty()) return;
  m_strFile.clear();
  if (onPlayingChanged) onPlayingChanged();
}

void CQV_RewindView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The new width and height travel as the message's two parameters; nothing is sent while no
  // recording is open.
  if (m_pVideo) SendTo(m_pVideo, UM_VIDEO_RESIZE, WPARAM(width()), LPARAM(height()));
}
