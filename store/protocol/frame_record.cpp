#include "frame_record.h"

#include <algorithm>

namespace dvrproto {
namespace {

// The live record's PAL flag keeps the descriptor bit where it sits in the top nibble of word 1.
constexpr std::int32_t kLivePalFlag = 8;

void SetFrameShape(QV_SGOP_HEADER& gop, const QV_SFRAME_DESC& desc) {
  gop.frameType = desc.frameType;
  gop.videoSize = desc.videoBytes;
  gop.audioSize = desc.audioBytes;
}

}  // namespace

GopPtr MakeLiveGop(const QV_SFRAME_DESC& desc) {
  auto gop = std::make_unique<QV_SGOP_HEADER>();
  std::copy_n("QVX", 4, gop->magic);
  SetFrameShape(*gop, desc);
  gop->rateCode = desc.rateCode;
  gop->pal = desc.pal ? kLivePalFlag : 0;
  gop->resolution = desc.resolution;
  return gop;
}

GopPtr MakePlaybackGop(const BlockFrame& frame, std::int32_t rateCode, std::int32_t pal, std::int32_t resolution) {
  // The buffer is not zeroed, so every byte of it must come from the frame.
  if (frame.bytes.size() != frame.desc.FrameBytes()) return nullptr;
  auto gop = std::make_unique<QV_SGOP_HEADER>();
  SetFrameShape(*gop, frame.desc);
  gop->rateCode = rateCode;
  gop->pal = pal;
  gop->resolution = resolution;
  gop->AllocateData();
  std::copy_n(frame.bytes.data(), frame.bytes.size(), gop->data.get());
  return gop;
}

}  // namespace dvrproto
