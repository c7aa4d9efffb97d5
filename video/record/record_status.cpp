#include "record/record_status.h"

#include <cstring>

std::string RecordStatus::Text() const {
  const std::string where = path.empty() ? std::string() : " " + path.string();
  const std::string why = error != 0 ? std::string(": ") + std::strerror(error) : std::string();
  switch (code) {
    case Code::kOk:
      return {};
    case Code::kNoFile:
      return "Recording is not running";
    case Code::kFrameNotStorable:
      return "Recording skipped a frame it cannot store in" + where;
    case Code::kCreateFailed:
      return "Recording stopped: cannot create" + where + why;
    case Code::kWriteFailed:
      return "Recording stopped: cannot write" + where + why;
  }
  return {};
}
