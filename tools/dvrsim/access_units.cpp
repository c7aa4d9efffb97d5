#include "access_units.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "dvr_frames.h"

namespace dvrsim {
namespace {

constexpr int kNalSlice = 1;
constexpr int kNalIdrSlice = 5;
constexpr int kNalSei = 6;
constexpr int kNalSps = 7;
constexpr int kNalPps = 8;
constexpr int kNalDelimiter = 9;

struct NalUnit {
  std::size_t begin;    // first byte of its start code
  std::size_t payload;  // first byte after the start code (the NAL header)
};

// Start codes are 00 00 01, or 00 00 00 01 where the leading zero belongs to
// the start code rather than to the previous unit.
std::vector<NalUnit> FindNalUnits(std::span<const std::uint8_t> s) {
  std::vector<NalUnit> units;
  for (std::size_t i = 0; i + 3 <= s.size(); ++i) {
    if (s[i] != 0 || s[i + 1] != 0 || s[i + 2] != 1) continue;
    const std::size_t begin = (i > 0 && s[i - 1] == 0) ? i - 1 : i;
    units.push_back({begin, i + 3});
    i += 2;
  }
  return units;
}

bool IsSlice(int type) { return type == kNalSlice || type == kNalIdrSlice; }

// first_mb_in_slice is the first Exp-Golomb number after the header; it is 0
// exactly when its first bit is 1.
bool StartsPicture(std::span<const std::uint8_t> s, const NalUnit& unit) {
  return unit.payload + 1 < s.size() && (s[unit.payload + 1] & 0x80) != 0;
}

bool OpensAccessUnit(int type) {
  return type == kNalDelimiter || type == kNalSei || type == kNalSps || type == kNalPps ||
         (type >= 14 && type <= 18);
}

}  // namespace

AccessUnitList SplitAccessUnits(std::span<const std::uint8_t> stream) {
  const std::vector<NalUnit> nals = FindNalUnits(stream);
  AccessUnitList units;
  std::size_t unitBegin = 0;
  bool unitHasSlice = false;
  bool unitIsKey = false;
  auto closeUnit = [&](std::size_t end) {
    if (unitHasSlice)
      units.push_back({{stream.begin() + std::ptrdiff_t(unitBegin), stream.begin() + std::ptrdiff_t(end)}, unitIsKey});
    unitBegin = end;
    unitHasSlice = unitIsKey = false;
  };
  for (std::size_t n = 0; n < nals.size(); ++n) {
    const NalUnit& nal = nals[n];
    if (nal.payload >= stream.size()) break;
    const int type = stream[nal.payload] & 0x1F;
    if (n == 0) unitBegin = nal.begin;
    const bool opens = OpensAccessUnit(type) || (IsSlice(type) && StartsPicture(stream, nal));
    if (unitHasSlice && opens) closeUnit(nal.begin);
    if (IsSlice(type)) unitHasSlice = true;
    if (type == kNalIdrSlice) unitIsKey = true;
  }
  if (!nals.empty()) closeUnit(stream.size());
  return units;
}

std::shared_ptr<const AccessUnitList> LoadAccessUnits(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read stream " + file.string());
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  auto units = std::make_shared<AccessUnitList>(SplitAccessUnits(bytes));
  if (units->empty()) throw std::runtime_error("no H.264 picture in " + file.string());
  // A frame descriptor counts its video in 20 bits; a longer unit would be
  // announced with a wrong size and break the stream for the client.
  constexpr std::size_t kMaxUnitBytes = dvrproto::kMaxFrameVideoBytes - dvrproto::kFrameDescSize;
  for (std::size_t i = 0; i < units->size(); ++i) {
    if ((*units)[i].bytes.size() > kMaxUnitBytes)
      throw std::runtime_error("picture " + std::to_string(i) + " of " + file.string() + " has " +
                               std::to_string((*units)[i].bytes.size()) + " bytes, more than a DVR frame holds (" +
                               std::to_string(kMaxUnitBytes) + ")");
  }
  return units;
}

}  // namespace dvrsim
