/*
 * Derives which Live page controls are enabled from a site's status, play button and PTZ
 * capability, and turns pad and lens button numbers into DVR PTZ command lines.
 */
#include "live_controls.h"

#include "protocol/dvr_commands.h"
#include "qv_messages.h"

namespace live_controls {

using dvrproto::PtzOperation;

namespace {

bool LiveUp(int status) { return status == 4 || status == 14; }

}  // namespace

Enable EnableFor(bool hasSite, int status, int playButton, int ptz) {
  Enable on;
  if (!hasSite) return on;
  // connect depends only on the play button, not on the status; disconnect and audio need a status
  // that LiveUp accepts.
  on.connect = playButton != 0;
  on.disconnect = LiveUp(status);
  on.volume = status != 0;
  on.recordBox = status > 1;
  on.audio = LiveUp(status);
  on.camera = status != 0 && ptz != 0;
  return on;
}

// Zoom plus and focus plus map to the FrameRight operations, and the minus buttons to FrameLeft.
// An unknown number returns nullopt without building a command.
std::optional<std::string> PadCommand(UINT message) {
  std::optional<PtzOperation> op;
  switch (message) {
    case UM_BTN_PTZ_LEFT: op = PtzOperation::Left; break;
    case UM_BTN_PTZ_RIGHT: op = PtzOperation::Right; break;
    case UM_BTN_PTZ_UP: op = PtzOperation::Up; break;
    case UM_BTN_PTZ_DOWN: op = PtzOperation::Down; break;
    case UM_BTN_PTZ_UP_LEFT: op = PtzOperation::UpLeft; break;
    case UM_BTN_PTZ_UP_RIGHT: op = PtzOperation::UpRight; break;
    case UM_BTN_PTZ_DOWN_LEFT: op = PtzOperation::DownLeft; break;
    case UM_BTN_PTZ_DOWN_RIGHT: op = PtzOperation::DownRight; break;
    case UM_BTN_ZOOM_PLUS: op = PtzOperation::ZoomFrameRight; break;
    case UM_BTN_ZOOM_MINUS: op = PtzOperation::ZoomFrameLeft; break;
    case UM_BTN_FOCUS_MINUS: op = PtzOperation::FocusFrameLeft; break;
    case UM_BTN_FOCUS_PLUS: op = PtzOperation::FocusFrameRight; break;
    default: return std::nullopt;
  }
  return dvrproto::PtzCommand(*op);
}

std::string PadStopCommand() { return dvrproto::PtzCommand(PtzOperation::Stop); }

// Example: value 10 gives 7.5, which truncates to 7.
int ValueMarkOffset(int value) { return int(value * 0.75); }

}  // namespace live_controls
