#pragma once
// The table of bitmaps to draw (bitmaps.tsv): one row per file of Icon/.
#include <QColor>
#include <QString>
#include <optional>
#include <stdexcept>
#include <vector>

struct BitmapSpec {
  QString file;  // name inside Icon/, exact case
  int width = 0;
  int height = 0;
  QString face;   // ground and frame: normal, hover, pressed, disabled, off, on, icon, art
  QString glyph;  // what is drawn on the face
  std::optional<QColor> colour;  // ink; none = the face's own
  QString label;                 // text for the glyphs that show one; empty = none
};

struct BitmapTableError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads the table: tab-separated columns file, width, height, face, glyph,
// colour, label, note; "-" is an empty cell; lines starting with '#' and blank
// lines are skipped. Throws BitmapTableError naming the line of a bad row.
std::vector<BitmapSpec> ReadBitmapTable(const QString& path);
