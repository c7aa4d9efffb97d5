/*
 * Shows section 114's e-mail settings as labelled rows and writes them back through network_form.
 * SetDvrInfo reads the stored section into the hidden streaming lists and the visible mail fields.
 * CheckApply and OnApply build a new section from the stored one plus the shown form. Each check
 * copies the stored section afresh from the configuration rather than keeping one.
 */
#include "QV_cSett_Network.h"

#include <QSignalBlocker>

#include "QV_cDvrInfo.h"
#include "QV_cUserDB.h"
#include "page_style.h"
#include "text_field.h"
#include "setting_lists.h"

using page_style::Tr;

namespace {

// The e-mail group: one row per setting, label on the left.
constexpr int kGroupX = 15;
constexpr int kGroupY = 15;
constexpr int kGroupHeight = 190;
constexpr int kLabelX = 20;
constexpr int kFieldX = 140;
constexpr int kFirstRow = 30;
constexpr int kNetworkRowStep = 30;
constexpr int kFieldWidth = 420;
constexpr int kFieldHeight = 21;

// Row r sits at y 30 + 30 r, so rows 2, 3 and 4 put the server, sender and receiver fields at 60,
// 90 and 120 inside the group. Each field gets a RoomValidator holding that field's room from
// dvrsetting.
QLineEdit* MakeEdit(QWidget* group, int row, std::size_t room) {
  auto* edit = new QLineEdit(group);
  edit->setGeometry(kFieldX, kFirstRow + kNetworkRowStep * row, kFieldWidth, kFieldHeight);
  edit->setValidator(new RoomValidator(room, edit));
  return edit;
}

void Label(QWidget* group, int row, const char* text) {
  auto* label = new QLabel(Tr(text), group);
  // Labels sit 3 pixels below their row and end 5 pixels before the field column: 140 − 20 − 5 =
  // 115 wide.
  label->setGeometry(kLabelX, kFirstRow + kNetworkRowStep * row + 3, kFieldX - kLabelX - 5, 16);
}

}  // namespace

QV_cSett_Network::QV_cSett_Network(QWidget* parent)
    : SettingPage(parent),
      m_grStreaming(new QGroupBox(Tr("Streaming"), this)),
      m_cbStreamResolution(new QComboBox(m_grStreaming)),
      m_cbStreamRate(new QComboBox(m_grStreaming)),
      m_cbStreamQuality(new QComboBox(m_grStreaming)),
      m_grMail(new QGroupBox(Tr("E-mail"), this)),
      m_chkMail(new QCheckBox(m_grMail)),
      m_chkDns(new QCheckBox(m_grMail)),
      m_edServer(MakeEdit(m_grMail, 2, dvrsetting::kServerNameRoom)),
      m_edSender(MakeEdit(m_grMail, 3, dvrsetting::kSenderRoom)),
      m_edReceiver(MakeEdit(m_grMail, 4, dvrsetting::kReceiverRoom)) {
  // The streaming settings are not offered; their lists stay hidden.
  m_grStreaming->hide();
  // The resolution and quality items are fixed here; the rate items depend on the configuration's
  // VOP mode and are filled in SetDvrInfo.
  m_cbStreamResolution->addItems(setting_lists::ResolutionTexts());
  m_cbStreamQuality->addItems(setting_lists::QualityTexts());

  Label(m_grMail, 0, "Enable");
  Label(m_grMail, 1, "Use DNS");
  Label(m_grMail, 2, "SMTP Server");
  Label(m_grMail, 3, "Sender");
  Label(m_grMail, 4, "Receiver");
  m_chkMail->setGeometry(kFieldX, kFirstRow + 3, 16, 16);
  // The two check boxes take rows 0 and 1 at the field column, 3 pixels down like the labels.
  m_chkDns->setGeometry(kFieldX, kFirstRow + kNetworkRowStep + 3, 16, 16);

  connect(m_chkMail, &QCheckBox::clicked, this, [this] { CheckApply(); });
  // Use DNS first swaps the server text and only then checks for a change.
  connect(m_chkDns, &QCheckBox::clicked, this, [this] { UseDns(); });
  for (QLineEdit* edit : {m_edServer, m_edSender, m_edReceiver}) {
    // textEdited fires only on typing, so texts set by ShowQuietly never count as edits.
    connect(edit, &QLineEdit::textEdited, this, [this] { CheckApply(); });
  }
}

void QV_cSett_Network::resizeEvent(QResizeEvent* event) {
  // Only the mail group follows the width, 15 pixels in on each side.
  m_grMail->setGeometry(kGroupX, kGroupY, width() - 2 * kGroupX, kGroupHeight);
  SettingPage::resizeEvent(event);
}

SectionCopy QV_cSett_Network::StoredSection() const { return CopySection(m_pDvrInfo, dvrsetting::kNetworkSection); }

void QV_cSett_Network::SetDvrInfo(QV_cDvrInfo* cfg) {
  m_pDvrInfo = cfg;
  // Apply goes off before anything else, so a null or unreadable configuration leaves it off.
  EnableApply(false);
  if (!cfg) return;
  const SectionCopy section = StoredSection();
  const auto stored = dvrsetting::ReadNetwork(section);
  // If the section cannot be read, the fields keep what they showed.
  if (!stored) return;
  {
    // Signals are blocked so clearing and refilling the rate list emits no change.
    const QSignalBlocker quiet(m_cbStreamRate);
    m_cbStreamRate->clear();
    m_cbStreamRate->addItems(setting_lists::RateTexts(cfg->GetVopMode(), "FPS"));
  }
  m_cbStreamResolution->setCurrentIndex(setting_lists::StoredChoice(stored->streamResolution, dvrsetting::kResolutionCount));
  m_cbStreamRate->setCurrentIndex(setting_lists::StoredChoice(stored->streamRate, dvrsetting::kRateCount));
  m_cbStreamQuality->setCurrentIndex(setting_lists::StoredChoice(stored->streamQuality, dvrsetting::kQualityCount));

  // The mail fields are read from the same section through network_form, separately from
  // ReadNetwork.
  const NetworkForm form = network_form::Read(section);
  m_chkMail->setChecked(form.mail);
  m_chkDns->setChecked(form.useDns);
  page_style::ShowQuietly(m_edServer, form.server);
  page_style::ShowQuietly(m_edSender, form.sender);
  page_style::ShowQuietly(m_edReceiver, form.receiver);
  // Apply ends on only if building from the freshly shown fields fails or differs from the stored
  // section.
  CheckApply();
}

// The text comes from the stored section, not the field, so switching Use DNS discards a typed
// server.
void QV_cSett_Network::ShowServer(bool useDns) { page_style::ShowQuietly(m_edServer, network_form::ServerText(StoredSection(), useDns)); }

void QV_cSett_Network::UseDns() {
  // Without a configuration, the click only toggles the box.
  if (!m_pDvrInfo) return;
  ShowServer(m_chkDns->isChecked());
  CheckApply();
}

NetworkForm QV_cSett_Network::ShownForm() const {
  NetworkForm form;
  form.mail = m_chkMail->isChecked();
  form.useDns = m_chkDns->isChecked();
  form.server = m_edServer->text();
  form.sender = m_edSender->text();
  form.receiver = m_edReceiver->text();
  return form;
}

void QV_cSett_Network::CheckApply() {
  if (!m_pDvrInfo) return;
  const auto built = network_form::Build(StoredSection(), ShownForm());
  // A server address still being typed counts as a change: "Apply" then
  // tells the operator what is wrong with it.
  EnableApply(!built || *built != StoredSection());
}

void QV_cSett_Network::OnApply() {
  if (!m_pDvrInfo) return;
  auto built = network_form::Build(StoredSection(), ShownForm());
  // A failed build means the server text was refused. Nothing is sent, and the field is focused
  // with its text selected.
  if (!built) {
    QV_cUserDB::ShowNotice(Tr("The SMTP server address must be four numbers from 0 to 255, such as 192.168.0.10."));
    m_edServer->setFocus();
    m_edServer->selectAll();
    return;
  }
  // An unchanged section is not sent, and Apply stays as it was.
  if (*built == StoredSection()) return;
  if (SendSection(*built, dvrsetting::kNetworkSection)) EnableApply(false);
}
