/*
 * Holds one DVR configuration reply and decodes fields out of it. SetDvr checks the block with
 * LayoutOfBlock and keeps the bytes and their layout only together, so every reader can take a
 * null m_pLayout to mean no block. Each getter cuts its section out of the held bytes through
 * Section, hands it to a decoder from config_fields.h, and turns a missing block or a failed
 * decode into 0 or an empty text. GetBuff, GetBuffSize and SetBuff give raw access only to the six
 * codes in kEditableSections, at the offset and size the layout gives for that section.
 */
#include "QV_cDvrInfo.h"

#include <algorithm>
#include <string>

#include "config_fields.h"

using namespace dvrsetting;

namespace {

// The sections the pages read through GetBuff and upload.
constexpr int kEditableSections[] = {kAlarmInSection, kAlarmOutSection, kRecordSection,
                                     kMotionSection, kVideoLossSection, kNetworkSection};

// This is the gate for the raw-access methods: GetBuff and GetBuffSize dereference PlaceOf's
// result only after this check passes.
bool IsEditable(int code) {
  return std::find(std::begin(kEditableSections), std::end(kEditableSections), code) != std::end(kEditableSections);
}

// One recording mode's value: 0 rate, 1 quality, 2 dwell code; others 0.
int ModeValue(int which, std::uint8_t rate, std::uint8_t quality, std::int32_t dwellSeconds) {
  // The casts to int8_t widen a stored byte with its sign, so 0xFF reads as -1. For the dwell,
  // stored seconds become a code, e.g. 600 seconds gives code 6.
  switch (which) {
    case 0: return std::int8_t(rate);
    case 1: return std::int8_t(quality);
    case 2: return DwellCode(dwellSeconds);
    default: return 0;
  }
}

// An absent text gives a null QString. The explicit size means the decode does not look for a
// terminating zero.
QString Text(const std::optional<std::string>& text) {
  return text ? QString::fromUtf8(text->data(), qsizetype(text->size())) : QString();
}

}  // namespace

int QV_cDvrInfo::GetType() const { return m_pLayout ? m_pLayout->type : 0; }

// The old block and layout are dropped before the check, so a rejected reply leaves no block held,
// not even the one before it.
int QV_cDvrInfo::SetDvr(QByteArray block) {
  m_pLayout = nullptr;
  m_Block.clear();
  const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(block.constData()), std::size_t(block.size()));
  const Layout* layout = LayoutOfBlock(bytes);
  if (!layout) return 1;
  // The bytes are moved in only after a layout has matched them.
  m_Block = std::move(block);
  m_pLayout = layout;
  return 0;
}

// Without a block the decoders get an empty span.
std::span<const std::uint8_t> QV_cDvrInfo::Section(int code) const {
  if (!m_pLayout) return {};
  const auto block = std::span(reinterpret_cast<const std::uint8_t*>(m_Block.constData()), std::size_t(m_Block.size()));
  return SectionBytes(*m_pLayout, block, code);
}

// The pointer points into m_Block and lives only until the next SetDvr clears or replaces it.
// Non-const data() detaches a shared QByteArray, so writes through it stay in this object's copy.
char* QV_cDvrInfo::GetBuff(int section) {
  if (!m_pLayout || !IsEditable(section)) return nullptr;
  return m_Block.data() + PlaceOf(*m_pLayout, section)->offset;
}

const char* QV_cDvrInfo::GetBuff(int section) const {
  if (!m_pLayout || !IsEditable(section)) return nullptr;
  return m_Block.constData() + PlaceOf(*m_pLayout, section)->offset;
}

// A result of 0 covers both "no block" and "not editable", and SetBuff relies on that to refuse.
int QV_cDvrInfo::GetBuffSize(int section) const {
  if (!m_pLayout || !IsEditable(section)) return 0;
  return int(PlaceOf(*m_pLayout, section)->size);
}

// The size must match exactly: a section of 200 bytes accepts only size 200, and neither a shorter
// nor a longer buffer.
bool QV_cDvrInfo::SetBuff(int section, const char* src, int size) {
  const int room = GetBuffSize(section);
  if (room == 0 || !src || size != room) return false;
  std::copy_n(src, size, GetBuff(section));
  return true;
}

// SetDwellTime turns a code into seconds, and GetDwellTime turns seconds into a code.
int QV_cDvrInfo::SetDwellTime(int code) { return DwellSeconds(code); }

int QV_cDvrInfo::GetDwellTime(int seconds) { return DwellCode(seconds); }

int QV_cDvrInfo::GetSystemConf_SystemID() const {
  const auto system = ReadSystem(Section(kSystemSection));
  return system ? system->systemId : 0;
}

// The layout check comes first because ReadChannelName takes the layout by reference.
QString QV_cDvrInfo::GetChConf_ChannelName(int i) const {
  if (!m_pLayout) return {};
  return Text(ReadChannelName(*m_pLayout, Section(kChannelSection), i));
}

QString QV_cDvrInfo::GetAlarmInConf_Title(int i) const {
  if (!m_pLayout) return {};
  const auto sensor = ReadSensor(*m_pLayout, Section(kAlarmInSection), i);
  return sensor ? Text(sensor->title) : QString();
}

int QV_cDvrInfo::GetAlarmInConf_Type(int i) const {
  if (!m_pLayout) return 0;
  const auto sensor = ReadSensor(*m_pLayout, Section(kAlarmInSection), i);
  return sensor ? std::int8_t(sensor->type) : 0;
}

// The alarm-output readers need no layout. Without a block, Section hands them an empty span.
QString QV_cDvrInfo::GetAlarmOutConf_Title(int j) const {
  const auto output = ReadAlarmOut(Section(kAlarmOutSection), j);
  return output ? Text(output->title) : QString();
}

int QV_cDvrInfo::GetAlarmOutConf_Type(int j) const {
  const auto output = ReadAlarmOut(Section(kAlarmOutSection), j);
  // Only the low byte is kept, and it is widened with its sign: a stored 0x000001FF reads as -1.
  return output ? std::int8_t(output->type & 0xFF) : 0;
}

// A stored time that matches no dwell code comes back as -1 from GetDwellTime, not as 0.
int QV_cDvrInfo::GetAlarmOutConf_DWell() const {
  const auto seconds = ReadAlarmDwellSeconds(Section(kAlarmOutSection));
  return seconds ? GetDwellTime(*seconds) : 0;
}

int QV_cDvrInfo::GetRecord_Resolution() const {
  if (!m_pLayout) return 0;
  const auto record = ReadRecord(*m_pLayout, Section(kRecordSection));
  return record ? std::int8_t(record->resolution) : 0;
}

// A `which` of 0 gives the rate, and any other value gives the quality.
int QV_cDvrInfo::GetRecord_Schedule(int which) const {
  if (!m_pLayout) return 0;
  const auto record = ReadRecord(*m_pLayout, Section(kRecordSection));
  if (!record) return 0;
  return std::int8_t(which == 0 ? record->scheduleRate : record->scheduleQuality);
}

int QV_cDvrInfo::GetRecord_Event(int which) const {
  if (!m_pLayout) return 0;
  const auto record = ReadRecord(*m_pLayout, Section(kRecordSection));
  return record ? ModeValue(which, record->eventRate, record->eventQuality, record->eventDwell) : 0;
}

int QV_cDvrInfo::GetRecord_Panic(int which) const {
  if (!m_pLayout) return 0;
  const auto record = ReadRecord(*m_pLayout, Section(kRecordSection));
  return record ? ModeValue(which, record->panicRate, record->panicQuality, record->panicDwell) : 0;
}

// The row is checked against the row count for the block's video type before anything is decoded,
// so a row past that grid reads 0.
int QV_cDvrInfo::GetMotionArea(int ch, int row, int col) const {
  if (!m_pLayout || row >= MotionRows(GetDisplayConf_VideoType())) return 0;
  const auto motion = ReadMotion(*m_pLayout, Section(kMotionSection), ch);
  return motion && MotionCell(motion->grid, row, col) ? 1 : 0;
}

int QV_cDvrInfo::GetDisplayConf_VideoType() const {
  if (!m_pLayout) return 0;
  const auto display = ReadDisplay(*m_pLayout, Section(kDisplaySection));
  return display ? VideoType(display->videoLines) : 0;
}

int QV_cDvrInfo::GetVopMode() const {
  if (!m_pLayout) return 0;
  const auto display = ReadDisplay(*m_pLayout, Section(kDisplaySection));
  return display ? display->vopMode : 0;
}
