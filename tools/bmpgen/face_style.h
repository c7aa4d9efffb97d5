#pragma once
// The one look every bitmap shares: flat dark grounds, a thin frame, one ink
// colour per picture; green is the program's own colour.
#include <QColor>
#include <QString>
#include <optional>

struct FaceStyle {
  QColor outside;  // corners outside the rounded frame (the panels are black)
  QColor ground;
  QColor frame;  // invalid = no frame
  QColor ink;
};

namespace palette {
inline const QColor kBlack(0, 0, 0);
inline const QColor kGreen(0, 200, 0);        // default ink
inline const QColor kBrightGreen(0, 232, 0);  // frames of active faces
inline const QColor kDarkGround(18, 24, 18);
inline const QColor kWhite(240, 244, 240);
}  // namespace palette

// The style of a face (see bitmaps.tsv); accent replaces the face's default ink.
FaceStyle StyleFor(const QString& face, const std::optional<QColor>& accent);
