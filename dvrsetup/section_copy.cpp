/*
 * Copies one section of the held block into a byte vector and reads the block's layout and channel
 * names. Each call gives an empty or null result when there is no block.
 */
#include "section_copy.h"

#include "QV_cDvrInfo.h"

SectionCopy CopySection(const QV_cDvrInfo* info, int code) {
  const char* start = info ? info->GetBuff(code) : nullptr;
  // A code the block has no buffer for gives an empty copy, the same as having no block.
  if (!start) return {};
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(start);
  return SectionCopy(bytes, bytes + info->GetBuffSize(code));
}

const dvrsetting::Layout* LayoutOf(const QV_cDvrInfo* info) { return info ? info->GetLayout() : nullptr; }

QString ChannelName(const QV_cDvrInfo* info, int ch) { return info ? info->GetChConf_ChannelName(ch) : QString(); }
