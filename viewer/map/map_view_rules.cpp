/*
 * Rules for a DVR's map and its background: which elements a 4-channel DVR shows, each element's
 * status icon, the background rectangle fitted into the client area, and the background file's
 * path.
 */
#include "map/map_view_rules.h"

#include <QDir>

namespace map_rules {

bool ShownOnSiteMap(int e, bool fourChannel) {
  if (!fourChannel) return true;
  if (e < kFirstOutput) return e < kShownOfFourChannel;
  if (e < kFirstCamera) return true;
  return e < kFirstCamera + kShownOfFourChannel;
}

int SiteMapIcon(int e, int status) {
  const int online = status > 1 ? 3 : 0;
  // Cameras get icon 10 only with live video (status 4 or 14), else 7; sensors and outputs move up
  // 3 when status exceeds 1.
  if (e >= kFirstCamera) return status == 4 || status == 14 ? 10 : 7;
  if (e >= kFirstOutput) return online + 6;
  return online + 5;
}

QRect FittedBackground(QSize picture, QSize client) {
  if (picture.isEmpty() || client.isEmpty()) return {};
  // The width is fitted first and the height caps it: picture 400x300 in client 800x500 gives
  // scale 2, height 600 > 500, so scale 500/300, size 666x500 at (67, 0).
  double scale = double(client.width()) / picture.width();
  if (picture.height() * scale > client.height()) scale = double(client.height()) / picture.height();
  const int width = int(picture.width() * scale);
  const int height = int(picture.height() * scale);
  return QRect((client.width() - width) / 2, (client.height() - height) / 2, width, height);
}

QString BackgroundFile(const QString& stored, const QString& programFolder) {
  QString path = stored;
  path.replace('\\', '/');
  if (path.isEmpty()) return {};
  return QDir::isAbsolutePath(path) ? path : programFolder + path;
}

}  // namespace map_rules
