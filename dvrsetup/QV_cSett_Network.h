#pragma once
// The "Network" tab of the DVR-setting window: e-mail notification from
// section 114 of the configuration block (on or off, the SMTP server by name
// or by address, sender and receiver). The section's streaming settings sit
// in hidden lists and go back as they came. "Apply" uploads the section when
// it differs from the block; a server address that is not four numbers 0-255
// is refused with a message.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "network_form.h"
#include "setting_page.h"

class QV_cDvrInfo;

class QV_cSett_Network : public SettingPage {
 public:
  explicit QV_cSett_Network(QWidget* parent = nullptr);

  // Shows cfg's section 114; null forgets the configuration (the block it
  // points to is about to go) and disables "Apply".
  void SetDvrInfo(QV_cDvrInfo* cfg);
  void CheckApply() override;

  QCheckBox* MailCheck() const { return m_chkMail; }
  QCheckBox* DnsCheck() const { return m_chkDns; }
  QLineEdit* ServerEdit() const { return m_edServer; }
  QLineEdit* SenderEdit() const { return m_edSender; }
  QLineEdit* ReceiverEdit() const { return m_edReceiver; }

 protected:
  void OnApply() override;
  void resizeEvent(QResizeEvent* event) override;
  // "Use DNS" clicked: the server field shows the other stored form.
  void UseDns();

 private:
  NetworkForm ShownForm() const;
  SectionCopy StoredSection() const;
  void ShowServer(bool useDns);

  QV_cDvrInfo* m_pDvrInfo = nullptr;
  QGroupBox* m_grStreaming;
  QComboBox* m_cbStreamResolution;
  QComboBox* m_cbStreamRate;
  QComboBox* m_cbStreamQuality;
  QGroupBox* m_grMail;
  QCheckBox* m_chkMail;
  QCheckBox* m_chkDns;
  QLineEdit* m_edServer;
  QLineEdit* m_edSender;
  QLineEdit* m_edReceiver;
};
