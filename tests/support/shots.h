#pragma once
// Screenshots for people to look at: a test saves a picture of its window
// when KARV_SHOTS_DIR names a folder (and does nothing otherwise).
#include <QDir>
#include <QImage>
#include <QString>

inline void SaveShot(const QImage& image, const QString& name) {
  const QString dir = qEnvironmentVariable("KARV_SHOTS_DIR");
  if (dir.isEmpty() || !QDir().mkpath(dir)) return;
  image.save(dir + "/" + name + ".png");
}
