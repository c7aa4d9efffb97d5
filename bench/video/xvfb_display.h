#pragma once
// A private X server (Xvfb) for a benchmark that shows real windows and reads
// the screen back: started on a display number of its own choosing
// (-displayfd), so runs beside other people's never collide. It ends with the
// object, or with this process (parent-death signal). Start it before the
// application object and end it after: Qt connects once and leaves the
// program when its display goes.
#include <filesystem>
#include <memory>
#include <string>

#include "sound_server.h"

class XvfbDisplay {
 public:
  // Starts Xvfb and waits until it takes connections; null with the reason
  // in *error when it cannot.
  static std::unique_ptr<XvfbDisplay> Start(std::string* error);
  ~XvfbDisplay();
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;

  // ":N", as DISPLAY takes it.
  const std::string& Name() const { return name_; }

 private:
  XvfbDisplay() = default;

  ChildProcess server_;
  std::filesystem::path log_;
  std::string name_;
};
