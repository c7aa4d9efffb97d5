#pragma once
// What every page of the DVR-setting window shares: "Apply" and "Close" in
// the bottom-right corner, the rule that "Apply" is enabled only while the
// page's values differ from the held block and an upload can go out, the
// upload of a section through the main window, and the page's own Tab order.
//
// A page never changes the held block: it builds a copy of a section, sends
// it, and the setting window stores it when the DVR acknowledges it. After
// every acknowledgement, failure or new block the window asks each page to
// check again (CheckApply), so "Apply" shows what is still to be uploaded.
#include <QPushButton>
#include <QWidget>

#include "focus_ring.h"
#include "section_copy.h"

class SettingPage : public QWidget {
  Q_OBJECT  // the setting window finds its pages with findChildren<SettingPage*>

 public:
  explicit SettingPage(QWidget* parent);

  // Runs the page's change check and sets "Apply" from it.
  virtual void CheckApply() = 0;
  // Whether uploads can go out (the setting session is up). While not,
  // "Apply" stays disabled.
  void SetUploadable(bool on);
  bool IsUploadable() const { return m_bUploadable; }

  QPushButton* ApplyButton() const { return m_btnOK; }
  QPushButton* CloseButton() const { return m_btnCancel; }

 protected:
  // "Apply": the page's upload.
  virtual void OnApply() = 0;
  // "Close": asks the main window to close the setting window.
  void OnClose();

  // "Apply" enabled exactly when the values differ and uploads can go out.
  void EnableApply(bool differs);
  // Sends one section to the DVR by way of the main window; true when it
  // went out (the acknowledgement comes later). A page turns "Apply" off
  // only then: what did not go out is still to be uploaded.
  bool SendSection(SectionCopy& bytes, int code);

  // Distance of the buttons from the bottom-right corner: "Apply" at
  // (w - right, h - bottom), "Close" 78 pixels to its right.
  void SetButtonPlace(int right, int bottom);
  void resizeEvent(QResizeEvent* event) override;
  // Tab and Shift+Tab walk m_Ring when the page filled it.
  bool focusNextPrevChild(bool next) override;

  QPushButton* m_btnOK;
  QPushButton* m_btnCancel;
  FocusRing m_Ring;

 private:
  bool m_bUploadable = true;
  int m_nButtonRight = 164;
  int m_nButtonBottom = 32;
};
