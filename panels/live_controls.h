#pragma once
// The rules of the Live page: which of its controls a site's state enables,
// the DVR line each camera-pad button sends, and the arithmetic of its
// value bars. Plain values, computed on the user-interface thread.
#include <optional>
#include <string>

#include "qv_types.h"

namespace live_controls {

// What the page enables for the selected site.
struct Enable {
  bool connect = false;     // live video can be started (report up, a live channel chosen)
  bool disconnect = false;  // live video is up
  bool volume = false;
  bool recordBox = false;   // the live-recording box
  bool audio = false;       // the audio-channel pop-up request
  bool camera = false;      // the eight pad and four lens buttons
};

// status: the site's status; playButton: its GetPlayButton(0); ptz: the
// capability of the target camera (0 = none). Without a site everything is off.
Enable EnableFor(bool hasSite, int status, int playButton, int ptz);

// The line a pad or lens button's number sends while pressed; none for any
// other number.
std::optional<std::string> PadCommand(UINT message);
// The line every button release sends: the camera stops.
std::string PadStopCommand();

// Offset of a value bar's mark for a zoom or focus value: trunc(value * 0.75).
int ValueMarkOffset(int value);

}  // namespace live_controls
