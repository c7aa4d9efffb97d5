#include "setting_page_fixture.h"

#include <QCoreApplication>
#include <QTest>

#include "QV_cUserDB.h"
#include "qv_messages.h"
#include "setting_block.h"

std::unique_ptr<QV_cDvrInfo> MakeDvrInfo(
    int channels, bool pal, const std::function<void(const dvrsetting::Layout&, std::span<std::uint8_t>)>& edit) {
  std::vector<std::uint8_t> block = dvrsim::BuildConfigBlock(channels, pal);
  const dvrsetting::Layout* layout = dvrsetting::LayoutOfBlock(block);
  // The edit runs only when a layout was found for the block, so an edit on a block without one is
  // skipped without notice.
  if (edit && layout) edit(*layout, block);
  auto info = std::make_unique<QV_cDvrInfo>();
  info->SetDvr(QByteArray(reinterpret_cast<const char*>(block.data()), qsizetype(block.size())));
  return info;
}

std::span<std::uint8_t> SectionOf(const dvrsetting::Layout& layout, std::span<std::uint8_t> block, int code) {
  return dvrsetting::SectionBytes(layout, block, code);
}

PageHost::PageHost() {
  main.Answer(UM_SEND_DVR_SECTION, [this](WPARAM w, LPARAM l) -> LRESULT {
    const auto* bytes = FromParam<const std::uint8_t>(w);
    const auto* desc = FromParam<const QV_sDvrSection>(l);
    sent.push_back({desc->opcode, SectionCopy(bytes, bytes + desc->size)});
    return 1;
  });
  QV_cUserDB::SetNoticeHook([this](const QString& text) { notices.push_back(text); });
}

PageHost::~PageHost() {
  QCoreApplication::processEvents();  // notices still queued
  QV_cUserDB::SetNoticeHook(nullptr);
}

void PickEntry(QComboBox* list, int entry) {
  list->setFocus();
  while (list->currentIndex() < entry) QTest::keyClick(list, Qt::Key_Down);
  while (list->currentIndex() > entry) QTest::keyClick(list, Qt::Key_Up);
}
