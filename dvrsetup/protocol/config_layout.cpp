/*
 * Holds the two block layouts as constant tables and finds where a section lies inside a received
 * block. Each layout's section offsets are summed at compile time from its size list. Static
 * checks pin the total to the block size and pin a few offsets, so a wrong size in either list
 * stops the build. LayoutOfBlock picks a layout from a whole block, and SectionBytes then cuts one
 * section out of a block of exactly that size.
 */
#include "config_layout.h"

#include "wire_bytes.h"

namespace dvrsetting {
namespace {

// Section sizes in code order 100-125; offsets follow from them.
constexpr std::array<std::size_t, kSectionCount> kSizes4 = {
    20, 152, 20, 20, 160, 104, 400, 16, 0, 128, 400, 1164, 84,
    76, 556, 112, 32, 2000, 200, 400, 36, 32, 256, 148, 388, 4};
constexpr std::array<std::size_t, kSectionCount> kSizes16 = {
    20, 584, 68, 68, 896, 104, 400, 16, 32, 224, 400, 4876, 580,
    76, 556, 352, 32, 2000, 200, 400, 36, 32, 256, 148, 388, 4};

// Running sum of the sizes, so section k starts where section k-1 ends. In the 4-channel list, 20
// + 152 + 20 + 20 + 160 + 104 + 400 + 16 puts section 108 at 892 with 0 bytes, so section 109 also
// starts at 892.
constexpr std::array<SectionPlace, kSectionCount> Places(const std::array<std::size_t, kSectionCount>& sizes) {
  std::array<SectionPlace, kSectionCount> places{};
  std::size_t offset = 0;
  for (std::size_t k = 0; k < sizes.size(); ++k) {
    places[k] = {offset, sizes[k]};
    offset += sizes[k];
  }
  return places;
}

// After the places come the sensor record, motion record, video-loss stride and record-mode base,
// in the order Layout declares them.
constexpr Layout kLayout4{kType4Channels, 4, 6908, Places(kSizes4), 40, 288, 20, 48};
constexpr Layout kLayout16{kType16Channels, 16, 12748, Places(kSizes16), 56, 304, 36, 144};

constexpr bool Fits(const Layout& layout) {
  const SectionPlace& last = layout.sections.back();
  return last.offset + last.size == layout.blockSize;
}
static_assert(Fits(kLayout4) && Fits(kLayout16), "sections fill the block exactly");
static_assert(kLayout4.sections[9].offset == 892 && kLayout16.sections[9].offset == 2188);
static_assert(kLayout4.sections[11].offset == 1420 && kLayout16.sections[11].offset == 2812);
static_assert(kLayout4.sections[14].offset == 2744 && kLayout16.sections[14].offset == 8344);
static_assert(kLayout4.sections[25].offset == 6904 && kLayout16.sections[25].offset == 12744);

}  // namespace

const Layout& Layout4Channels() { return kLayout4; }
const Layout& Layout16Channels() { return kLayout16; }

const Layout* LayoutOfType(int type) {
  if (type == kType4Channels) return &kLayout4;
  if (type == kType16Channels) return &kLayout16;
  return nullptr;
}

// Both the type and the exact size must match, so a type-10 header on a 12748-byte block gives
// null.
const Layout* LayoutOfBlock(std::span<const std::uint8_t> block) {
  if (block.size() < 4) return nullptr;
  const Layout* layout = LayoutOfType(dvrproto::ReadLeI32(block, 0));
  return layout && layout->blockSize == block.size() ? layout : nullptr;
}

std::optional<SectionPlace> PlaceOf(const Layout& layout, int code) {
  if (code < kFirstSection || code > kLastSection) return std::nullopt;
  return layout.sections[std::size_t(code - kFirstSection)];
}

std::span<std::uint8_t> SectionBytes(const Layout& layout, std::span<std::uint8_t> block, int code) {
  const auto place = PlaceOf(layout, code);
  if (!place || block.size() != layout.blockSize) return {};
  return block.subspan(place->offset, place->size);
}

std::span<const std::uint8_t> SectionBytes(const Layout& layout, std::span<const std::uint8_t> block, int code) {
  const auto place = PlaceOf(layout, code);
  if (!place || block.size() != layout.blockSize) return {};
  return block.subspan(place->offset, place->size);
}

}  // namespace dvrsetting
