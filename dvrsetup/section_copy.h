#pragma once
// A page's copy of one configuration section: what it reads its values from,
// builds an upload in and compares with the held block.
#include <QString>
#include <cstdint>
#include <vector>

#include "config_fields.h"

class QV_cDvrInfo;

using SectionCopy = std::vector<std::uint8_t>;

// Section `code` of the held block; empty without a block or for a code the
// block does not hand out.
SectionCopy CopySection(const QV_cDvrInfo* info, int code);
// The layout of the held block; null without one.
const dvrsetting::Layout* LayoutOf(const QV_cDvrInfo* info);
// The name of channel ch; empty without a block.
QString ChannelName(const QV_cDvrInfo* info, int ch);
