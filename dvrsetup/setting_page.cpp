/*
 * Puts together the frame every page shares. The constructor makes "Apply" and "Close", starts
 * "Apply" disabled until a page's CheckApply enables it, and sends the clicks to OnApply and to
 * the main window's close message. Uploads go through the main window. The buttons follow the
 * bottom-right corner on each resize, and Tab walks the page's focus ring once the page has filled
 * it.
 */
#include "setting_page.h"

#include <QApplication>

#include "QV_cUserDB.h"
#include "page_style.h"
#include "qv_messages.h"

namespace {
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 24;
constexpr int kButtonStep = 78;  // "Close" stands this far right of "Apply"
}  // namespace

SettingPage::SettingPage(QWidget* parent)
    : QWidget(parent),
      m_btnOK(new QPushButton(page_style::Tr("Apply"), this)),
      m_btnCancel(new QPushButton(page_style::Tr("Close"), this)) {
  page_style::Prepare(this);
  m_btnOK->setEnabled(false);
  // With autoDefault off, neither button becomes the default button that Enter presses.
  m_btnOK->setAutoDefault(false);
  m_btnCancel->setAutoDefault(false);
  connect(m_btnOK, &QPushButton::clicked, this, [this] { OnApply(); });
  connect(m_btnCancel, &QPushButton::clicked, this, [this] { OnClose(); });
}

void SettingPage::SetUploadable(bool on) {
  m_bUploadable = on;
  // Turning uploads back on does not enable "Apply" by itself; the next CheckApply decides.
  if (!on) m_btnOK->setEnabled(false);
}

void SettingPage::EnableApply(bool differs) { m_btnOK->setEnabled(differs && m_bUploadable); }

void SettingPage::OnClose() { QV_cUserDB::PostToMainWnd(UM_CLOSE_DVR_SETTING, 0, 0); }

bool SettingPage::SendSection(SectionCopy& bytes, int code) {
  QV_sDvrSection desc;
  desc.size = int(bytes.size());
  desc.opcode = code;
  // The bytes and a descriptor with their size and opcode travel as the message parameters. Any
  // nonzero reply counts as sent.
  return QV_cUserDB::SendToMainWnd(UM_SEND_DVR_SECTION, AsWParam(bytes.data()), AsLParam(&desc)) != 0;
}

void SettingPage::SetButtonPlace(int right, int bottom) {
  m_nButtonRight = right;
  m_nButtonBottom = bottom;
}

void SettingPage::resizeEvent(QResizeEvent* event) {
  // With the defaults 164 and 32 on a 600×400 page, "Apply" sits at (436, 368) and "Close" at
  // (514, 368).
  const int x = width() - m_nButtonRight;
  const int y = height() - m_nButtonBottom;
  m_btnOK->setGeometry(x, y, kButtonWidth, kButtonHeight);
  m_btnCancel->setGeometry(x + kButtonStep, y, kButtonWidth, kButtonHeight);
  QWidget::resizeEvent(event);
}

bool SettingPage::focusNextPrevChild(bool next) {
  // While the ring is empty, Qt's own focus order applies.
  if (m_Ring.IsEmpty()) return QWidget::focusNextPrevChild(next);
  return next ? m_Ring.NextWnd(QApplication::focusWidget()) : m_Ring.PrevWnd(QApplication::focusWidget());
}
