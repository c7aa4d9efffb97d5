#pragma once
// The read end of the sound buffer as the sound device pulls it: every read is
// answered in full (silence where no sound is buffered), so the device never
// stalls and never waits on the audio thread.
#include <QIODevice>

#include "audio/pcm_fifo.h"

class PcmPullDevice : public QIODevice {
 public:
  explicit PcmPullDevice(PcmFifo& fifo) : fifo_(fifo) {}

  bool isSequential() const override { return true; }
  // An endless stream: there is always something to read. The sound server's
  // own thread asks atEnd() when the device runs dry, so neither reads any of
  // QIODevice's state (it is opened unbuffered: it holds nothing itself).
  bool atEnd() const override { return false; }
  qint64 bytesAvailable() const override { return qint64(fifo_.Capacity()); }

 protected:
  qint64 readData(char* data, qint64 maxSize) override;
  qint64 writeData(const char*, qint64) override { return -1; }

 private:
  PcmFifo& fifo_;
};
