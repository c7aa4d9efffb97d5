#include "record/record_status.h"

#include <cstring>

std::string RecordStatus::Text() const {
  const std::string where = path.empty() ? std::string() : " " + path.string();
  const auto stopped = [this](const std::string& what) {
    return error != 0 ? "Recording stopped: " + std::string(std::strerror(error)) + " (" + what + ")"
                      : "Recording stopped: " + what;
  };
  switch (code) {
    case Code::kOk:
      return {};
    case Code::kNoFile:
      return "Recording is not running";
    case Code::kFrameNotStorable:
      return "Recording skipped a frame it cannot store in" + where;
    // The cause first: a narrow list still shows it when a long path is cut.
    case Code::kCreateFailed: return stopped("cannot create" + where);
    case Code::kWriteFailed: return stopped("cannot write" + where);
  }
  return {};
}
