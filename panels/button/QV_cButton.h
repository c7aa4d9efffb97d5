#pragma once
// The one push button of the program: an owner-drawn child that paints one of
// three numbered bitmaps of the Icon folder and is on the bus like every
// panel. Whoever cares about a button handles its number; nothing goes
// through the parent.
//
// Image button (no text): image n is the disabled face, n + 1 the normal
// face, n + 2 the pressed or highlighted face (Icon/%03d.bmp). A press
// broadcasts (number, number, 0), a release UM_BUTTON_RELEASED. By number:
//   below 7957      pressed face while held, normal face after;
//   7957 to 8089    the face stays as the owner set it (SetCheckValue);
//   8090 to 8097    pressed face and the 100 ms timer, which keeps that face
//                   while the button is held and the cursor is on it;
//   8093            never broadcast: the first tick after a press sends it
//                   to the parent, once per press;
//   8090 to 8101    no release broadcast while enabled;
//   0               nothing broadcast on press (the release still is).
// A release ends the press: nothing repeats after it. A disabled button takes
// no input; only a button disabled while held still hears its release, shows
// the disabled face and broadcasts UM_BUTTON_RELEASED.
// Toggle button (with a text): shows the normal face while its bound flag is
// set, else the disabled face, and flips the flag when its own number comes
// back over the bus while the button is visible. A press is let through only
// when the gate allows it: mode 2 while the gate reads 0, any other mode while
// it reads 2 or 12. The gate is read through an accessor at the press, since
// the values it reads (a site's status or playback flag) are written by
// connection threads.
//
// User-interface thread only. Owners unbind the flag and the gate
// (SetBOOL(nullptr), SetEnable(0, 1, nullptr)) before what they read goes.
#include <QFont>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <functional>

#include "QV_cDrawObject.h"
#include "QV_cRegedit.h"

class QV_cButton : public QWidget, public QV_cRegedit, public QV_cDrawObject {
 public:
  // Reads the gate value of a toggle button when it is pressed.
  using Gate = std::function<int()>;

  static constexpr int kRepeatMs = 100;

  // pParent is kept (the audio-channel pop-up passes itself) and becomes the
  // widget's parent. The button joins the bus at once.
  explicit QV_cButton(QWidget* pParent = nullptr);
  ~QV_cButton() override;

  // Loads images n, n + 1, n + 2 into the disabled, normal and pressed slots;
  // a missing or unreadable file leaves its slot empty.
  void SetImageButton(int n);
  void SetMessage(int n) { m_nMessage = n; }
  // A non-empty text turns the button into a toggle button.
  void SetButtonText(const QString& text);
  // Binds (or, with null, unbinds) the flag a toggle button shows and flips.
  void SetBOOL(std::atomic<int>* flag);
  // Stores the gate and its mode; enabled with the normal face when flag and
  // mode are both non-zero, else disabled with the disabled face.
  void SetEnable(int flag, int mode, Gate status);
  void SetCheckValue(int value);
  // 1: highlight while the cursor is over the button.
  void SetScroll(int on) { m_bScroll = on; }
  // 0: the text at (18, 2) in the widget's font; else at (22, top) in the big font.
  void SetTopBlank(int top);

  // The face shown: 0 disabled, 1 normal, 2 pressed or highlighted.
  int GetState() const { return m_nState; }
  bool IsToggle() const { return !m_strText.isEmpty(); }

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
  // The toggle: flips the bound flag when w is this button's number.
  LRESULT OnCH(WPARAM w, LPARAM l);
  // A handler slot bound to no message.
  LRESULT OnFL(WPARAM, LPARAM) { return 0; }

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

  void OnLButtonDown();
  void OnLButtonUp();
  // The face after a release; true when the release is broadcast.
  bool ShowReleasedFace();
  void OnTimer();
  // The image slot the face shows now.
  int FaceSlot() const;
  bool GateAllowsPress() const;
  bool CursorStrictlyInside() const;

  QWidget* m_pParent;
  int m_nState = 0;
  int m_nMessage = 0;
  QString m_strText;
  QImage m_bmpImage[4];  // slots 0 to 2 used
  std::atomic<int>* m_pBOOL = nullptr;
  Gate m_pStatus;
  int m_nGateMode = 0;
  int m_bScroll = 0;
  int m_nTopBlank = 0;
  QFont m_hFont;  // 18-pixel bold, for texts placed with SetTopBlank
  QTimer m_Timer;
  bool m_bHeld = false;            // a press taken and not yet released
  bool m_bRequestPending = false;  // the Setting-DVR request of the last press, not yet sent
};
