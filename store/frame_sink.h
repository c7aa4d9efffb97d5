#pragma once
// Where a DVR connection delivers the frames of one channel: the video window
// bound to that channel. The store only knows this interface, so it does not
// depend on the video library. Both calls are made straight from the
// connection's receive thread and never wait on the user-interface thread.
#include "protocol/QV_SGOP_HEADER.h"

class QV_IFrameSink {
 public:
  virtual ~QV_IFrameSink() = default;

  // Hands one frame record over (any thread). The sink owns it from now on;
  // it may drop it (before the first key frame, or when its queue is full).
  virtual void PushFrame(GopPtr frame) = 0;

  // Milliseconds the site should wait before it asks for the next second of
  // playback (any thread).
  virtual int PlaybackDelay() = 0;
};
