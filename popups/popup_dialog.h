#pragma once
// What every configuration pop-up shares: a modeless dialog, created once and
// then hidden and shown, that fills itself on UM_POPUP_INIT and places itself
// centred on its owner's client area. Cancel, Escape and the close box hide
// it. Its controls carry the template's control number (property "ctrlId",
// object name "ctrl<number>").
#include <QDialog>
#include <QString>
#include <memory>
#include <string>
#include <utility>

#include "background_job.h"
#include "message_window.h"

class ControlsOnHold;

class QLineEdit;
class QPushButton;

class PopupDialog : public QDialog, public MessageWindow {
  Q_OBJECT
 public:
  explicit PopupDialog(QWidget* owner);
  // A pop-up with password work: workPurpose names it (see BackgroundJob).
  PopupDialog(QWidget* owner, std::string workPurpose);
  ~PopupDialog() override;

  // Whether the pop-up awaits the answer of its password work.
  bool IsWorking() const { return m_work.IsRunning(); }

  // UM_POPUP_INIT (parameter, 0): fill, place and show.
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

  // A control of the template, made with parent this.
  template <typename W, typename... Args>
  W* MakeControl(int id, Args&&... args) {
    auto* control = new W(std::forward<Args>(args)..., this);
    Number(control, id);
    return control;
  }
  static void Number(QWidget* control, int id);
  // Makes edit read-only or editable; a read-only edit takes the dialog's
  // colour, so the operator sees at once what can be typed.
  static void SetReadOnly(QLineEdit* edit, bool readOnly);
  // A static text, translated.
  class QLabel* MakeLabel(int id, const char* text);
  // A push button, translated; never the default button.
  QPushButton* MakeButton(int id, const char* text);
  // The OK and CANCEL pair at the bottom right; CANCEL is the default button.
  class QHBoxLayout* MakeOkCancel(QPushButton** ok, const char* cancelText = "CANCEL");

 protected:
  virtual void OnPopupInit(LPARAM parameter) = 0;

  // Centres the pop-up on the owner's client area (the screen without an
  // owner) and, when show is true, shows it on top with the focus.
  void PlaceCentred(bool show = true);

  // Tells the operator text (translated) and points at edit: its whole text
  // selected, the focus in it.
  void Refuse(const char* text, QLineEdit* edit);

  // The pop-up cannot open: it hides and the operator is told why.
  void RefuseOpening(const QString& why);

  // Whether the logged-on operator has level or better. When not, the
  // operator is told, the pop-up hides and nothing is changed.
  bool Allowed(int level);

  // Find: lets the operator choose a background picture for pathEdit. A
  // path longer than the map row holds disables ok and is refused with
  // tooLongText.
  void FindBackground(QLineEdit* pathEdit, QPushButton* ok, const char* tooLongText);

  // Password work (a hash takes a good part of a second, on a worker): puts
  // the pop-up's controls on hold and returns the job for the store's
  // account functions. The answer's handler calls EndWork first. Hiding the
  // pop-up or filling it again drops the work and its answer.
  BackgroundJob* BeginWork();
  void EndWork();

  void hideEvent(QHideEvent* event) override;
  // Emptied whenever the pop-up hides, so no typed password stays in a widget.
  virtual void ForgetPasswords() {}

  QSize m_rcInit;  // size after the first layout

 private:
  BackgroundJob m_work;
  std::unique_ptr<ControlsOnHold> m_hold;  // while the work runs
};
