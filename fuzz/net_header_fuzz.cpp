// The DVR-setting packet header: any payload size, opcode and payload from
// the input. A size the protocol cannot carry is refused and leaves no
// packet; otherwise the packet is the 32-byte little-endian header (second
// code, result and reserved bytes zero) followed by the payload.
#include <algorithm>

#include "QV_cNetHeader.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input input({data, size});
  const bool asText = input.Byte() & 1;
  const auto payloadSize = std::int32_t(input.U32());
  const auto opcode = std::int32_t(input.U32());
  const auto rest = input.Rest();

  QV_cNetHeader packet;
  const bool sized = packet.SetSize(payloadSize);
  FUZZ_CHECK(sized == (payloadSize >= 0 && payloadSize <= QV_cNetHeader::kMaxPayload));
  if (!sized) {
    FUZZ_CHECK(packet.GetSize() == 0 && packet.GetBuff() == nullptr);
    return 0;
  }
  FUZZ_CHECK(packet.GetSize() == QV_cNetHeader::kHeadSize + payloadSize);
  packet.SetOpCode(opcode);

  fuzz::Bytes payload(std::size_t(payloadSize), 0);
  if (asText) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(rest.data()), qsizetype(rest.size()));
    const QByteArray bytes = text.toUtf8();
    const bool fits = bytes.size() + 1 <= payloadSize;
    FUZZ_CHECK(packet.SetBuffer(text) == fits);
    if (fits) std::copy(bytes.begin(), bytes.end(), payload.begin());
  } else if (rest.size() >= payload.size()) {
    packet.SetBuffer(reinterpret_cast<const char*>(rest.data()));
    std::copy_n(rest.begin(), payload.size(), payload.begin());
  }

  const auto* bytes = reinterpret_cast<const std::uint8_t*>(packet.GetBuff());
  FUZZ_CHECK(bytes != nullptr);
  const std::uint32_t size32 = std::uint32_t(payloadSize);
  for (int i = 0; i < 4; ++i) FUZZ_CHECK(bytes[i] == std::uint8_t(size32 >> (8 * i)));
  FUZZ_CHECK(bytes[4] == std::uint8_t(opcode) && bytes[5] == std::uint8_t(opcode >> 8));
  FUZZ_CHECK(std::all_of(bytes + 6, bytes + QV_cNetHeader::kHeadSize, [](std::uint8_t b) { return b == 0; }));
  FUZZ_CHECK(std::equal(payload.begin(), payload.end(), bytes + QV_cNetHeader::kHeadSize));
  return 0;
}
