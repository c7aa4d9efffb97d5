/*
 * Reads the tab-separated bitmap table into one BitmapSpec per row, in file order, skipping blank
 * lines and lines that start with '#'. Each row needs at least 7 columns, a plain file name not
 * listed before, a size from 1 to kMaxSide, a known face and, if one is given, a '#' colour. The
 * first bad row throws BitmapTableError carrying path:line and the reason.
 */
#include "bitmap_table.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTextStream>

namespace {

constexpr int kMaxSide = 4096;  // guards against a typo that would make a huge file

const QSet<QString>& KnownFaces() {
  static const QSet<QString> faces = {"normal", "hover", "pressed", "disabled",
                                      "off",    "on",    "icon",    "art"};
  return faces;
}

// A lone '-' marks an empty cell and becomes a null string; any other text passes through
// unchanged.
QString Cell(const QString& text) { return text == "-" ? QString() : text; }

// A plain file name: no folders, nothing that could leave Icon/.
bool IsPlainFileName(const QString& name) {
  // The pattern bars slashes, so no folders, and a leading dot; '..' is refused separately because
  // the pattern itself allows runs of dots.
  static const QRegularExpression pattern("^[A-Za-z0-9_][A-Za-z0-9_.-]*$");
  return pattern.match(name).hasMatch() && !name.contains("..");
}

[[noreturn]] void Fail(const QString& path, int line, const QString& why) {
  throw BitmapTableError(QString("%1:%2: %3").arg(path).arg(line).arg(why).toStdString());
}

}  // namespace

std::vector<BitmapSpec> ReadBitmapTable(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
    throw BitmapTableError(
        QString("%1: cannot read: %2").arg(path, file.errorString()).toStdString());
  }
  std::vector<BitmapSpec> specs;
  QSet<QString> seen;  // lower-cased: names must stay distinct on case-blind file systems too
  QTextStream in(&file);
  // line counts every line read, skipped ones included, so the numbers Fail reports match the
  // file.
  for (int line = 1; !in.atEnd(); ++line) {
    const QString text = in.readLine();
    if (text.trimmed().isEmpty() || text.startsWith('#')) continue;
    const QStringList cells = text.split('\t');
    // Columns past the seventh are ignored.
    if (cells.size() < 7) Fail(path, line, "expected at least 7 tab-separated columns");
    BitmapSpec spec;
    spec.file = cells[0];
    if (!IsPlainFileName(spec.file)) Fail(path, line, "bad file name '" + spec.file + "'");
    // Checked lower-cased, so Play.bmp after play.bmp fails too.
    if (seen.contains(spec.file.toLower())) Fail(path, line, "file listed twice: " + spec.file);
    seen.insert(spec.file.toLower());
    bool widthOk = false;
    bool heightOk = false;
    spec.width = cells[1].toInt(&widthOk);
    spec.height = cells[2].toInt(&heightOk);
    if (!widthOk || !heightOk || spec.width < 1 || spec.height < 1 || spec.width > kMaxSide ||
        spec.height > kMaxSide) {
      Fail(path, line, "bad size");
    }
    spec.face = cells[3];
    if (!KnownFaces().contains(spec.face)) Fail(path, line, "unknown face '" + spec.face + "'");
    spec.glyph = cells[4];
    if (const QString colour = Cell(cells[5]); !colour.isEmpty()) {
      const QColor parsed(colour);
      // QColor also accepts colour names, which the '#' test refuses.
      if (!parsed.isValid() || !colour.startsWith('#'))
        Fail(path, line, "bad colour '" + colour + "'");
      spec.colour = parsed;
    }
    spec.label = Cell(cells[6]);
    specs.push_back(spec);
  }
  return specs;
}
