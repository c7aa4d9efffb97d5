// karv_bmpgen <bitmaps.tsv> <output folder>: draws every bitmap of the table
// and writes it as a Windows BMP file into the output folder.
#include <QDir>
#include <QImage>
#include <cstdio>

#include "bitmap_painter.h"
#include "bitmap_table.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <bitmaps.tsv> <output folder>\n", argv[0]);
    return 2;
  }
  const QString tablePath = QString::fromLocal8Bit(argv[1]);
  const QDir out(QString::fromLocal8Bit(argv[2]));
  if (!QDir().mkpath(out.path())) {
    std::fprintf(stderr, "karv_bmpgen: cannot create %s\n", qPrintable(out.path()));
    return 1;
  }
  try {
    for (const BitmapSpec& spec : ReadBitmapTable(tablePath)) {
      const QString file = out.filePath(spec.file);
      // The format is named because some files do not end in .bmp.
      if (!PaintBitmap(spec).save(file, "BMP")) {
        std::fprintf(stderr, "karv_bmpgen: cannot write %s\n", qPrintable(file));
        return 1;
      }
    }
  } catch (const BitmapTableError& e) {
    std::fprintf(stderr, "karv_bmpgen: %s\n", e.what());
    return 1;
  }
  return 0;
}
