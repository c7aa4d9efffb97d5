/*
 * Turns a face name into its ground, frame and ink colours. The accent, or green when there is
 * none, is the ink, and any face not matched below falls back to a frameless black ground.
 */
#include "face_style.h"

FaceStyle StyleFor(const QString& face, const std::optional<QColor>& accent) {
  using namespace palette;
  const QColor ink = accent.value_or(kGreen);
  if (face == "normal") return {kBlack, QColor(26, 34, 26), QColor(0, 150, 0), ink};
  if (face == "hover") return {kBlack, QColor(38, 54, 38), kBrightGreen, ink.lighter(125)};
  // Pressed inverts the normal face: the darkened ink becomes the ground and a near-black colour
  // draws the picture.
  if (face == "pressed") return {kBlack, ink.darker(125), kBrightGreen, QColor(6, 20, 10)};
  if (face == "disabled") return {kBlack, kDarkGround, QColor(44, 52, 44), QColor(58, 68, 58)};
  if (face == "off") return {kBlack, QColor(14, 18, 14), QColor(44, 52, 44), QColor(76, 88, 76)};
  if (face == "on") return {kBlack, QColor(14, 18, 14), ink, ink};
  // "icon" and "art": plain black ground; art paints its own.
  return {kBlack, kBlack, QColor(), ink};
}
