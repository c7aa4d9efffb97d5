#pragma once
// The player's view: black until a recording is opened, then filled by one
// video window in file mode (with its control bar) and a hidden audio window
// that plays the recording's sound. Opening another recording replaces both;
// closing the video window (its control bar's Close, or the main window
// closing) returns the view to idle, where "Convert to avi" is offered.
// User-interface thread only.
#include <QString>
#include <QWidget>
#include <functional>

#include "message_window.h"

class QV_c264Wnd;
class QV_cWaveWnd;

class CQV_RewindView : public QWidget, public MessageWindow {
 public:
  explicit CQV_RewindView(QWidget* parent = nullptr);
  ~CQV_RewindView() override;

  // "Open": asks for a recording and plays it.
  void OnFileOpen();
  // Plays path, replacing the recording that plays now. A FIFO, socket or
  // device is refused with a message and changes nothing.
  void OpenFile(const QString& path);
  // "Convert to avi": runs the conversion dialog, only while nothing plays.
  void OnConvertAvi();
  // Tells the operator of the conversions an earlier run did not finish
  // (their unfinished files are removed now); run at the start.
  void TellUnfinishedConversions();
  // "Convert to avi" is offered only while no recording is open.
  bool CanConvert() const { return m_pVideo == nullptr; }

  // UM_CLOSE_VIDEO closes the video and audio windows.
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  LRESULT OnCloseVideo();

  QV_c264Wnd* GetVideo() const { return m_pVideo; }
  QV_cWaveWnd* GetWave() const { return m_pWave; }
  // The recording that plays; empty while none does.
  QString PlayingFile() const { return m_strFile; }
  // Called whenever a recording starts or stops playing (the frame names it).
  std::function<void()> onPlayingChanged;

 protected:
  // The open-file dialog; empty when cancelled.
  virtual QString ChooseFile();
  // The modal conversion dialog.
  virtual void RunConversion();
  // Message box for a file that can't be played.
  virtual void ShowError(const QString& text);
  // Message box for conversions that did not finish.
  virtual void ShowUnfinished(const QString& text);
  void resizeEvent(QResizeEvent* event) override;

 private:
  void CloseWindows();

  QV_c264Wnd* m_pVideo = nullptr;  // non-null exactly while a recording is open
  QV_cWaveWnd* m_pWave = nullptr;
  int m_bMute = 0;  // the audio window keeps its address
  QString m_strFile;
};
