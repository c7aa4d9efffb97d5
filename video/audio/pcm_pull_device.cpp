/*
 * Passes each device read to the buffer, which fills it whole.
 */
#include "audio/pcm_pull_device.h"

qint64 PcmPullDevice::readData(char* data, qint64 maxSize) {
  if (maxSize <= 0) return 0;
  fifo_.Read(reinterpret_cast<std::uint8_t*>(data), std::size_t(maxSize));
  return maxSize;
}
