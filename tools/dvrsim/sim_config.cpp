/*
 * Gives each connection kind the short word the logs use, and "?" for any value outside the
 * enumeration.
 */
#include "sim_config.h"

namespace dvrsim {

std::string_view KindName(ConnectionKind kind) {
  switch (kind) {
    case ConnectionKind::Any: return "any";
    case ConnectionKind::Unknown: return "new";
    case ConnectionKind::Report: return "report";
    case ConnectionKind::Live: return "live";
    case ConnectionKind::Search: return "search";
  }
  return "?";
}

}  // namespace dvrsim
