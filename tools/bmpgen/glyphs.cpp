/*
 * Draws the pictures of the bitmap table. Glyphs are named functions that draw in a unit square;
 * the table returned by Drawings maps names to them. DrawUnitGlyph scales that square onto a box,
 * so each glyph works at any size and in any face style. A "text" glyph instead writes the label
 * with the pixel font. Art pictures ignore the face style and paint the whole bitmap at pixel
 * coordinates. Helpers save and restore the painter around transforms, but they leave their pen
 * and brush set, so each drawing sets its own before use.
 */
#include "glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>
#include <map>

#include "pixel_font.h"

namespace {

QPolygonF Poly(std::initializer_list<QPointF> points) { return QPolygonF(points); }

// No pen, so the shape is filled exactly to its outline and never grows by a stroke width.
void Fill(QPainter& p, const QPolygonF& shape, QColor colour) {
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawPolygon(shape);
}

void Fill(QPainter& p, const QPainterPath& shape, QColor colour) {
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawPath(shape);
}

void Disc(QPainter& p, QPointF centre, double radius, QColor colour) {
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawEllipse(centre, radius, radius);
}

// Round caps and joins keep line ends smooth when the unit square is scaled up many times.
QPen Stroke(QColor colour, double width) {
  return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void Line(QPainter& p, QPointF from, QPointF to, QColor colour, double width) {
  p.setPen(Stroke(colour, width));
  p.drawLine(from, to);
}

// Arc of a circle around centre, angles in degrees counter-clockwise from 3 o'clock.
void Arc(QPainter& p, QPointF centre, double radius, double from, double span, QColor colour,
         double width) {
  p.setPen(Stroke(colour, width));
  p.setBrush(Qt::NoBrush);
  // Qt counts arc angles in sixteenths of a degree, so a span of 90 becomes 1440. Angles run
  // counter-clockwise as seen on screen: from -45 with span 90 covers the right-hand quarter
  // around 3 o'clock.
  p.drawArc(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius),
            int(from * 16), int(span * 16));
}

void Triangle(QPainter& p, QPointF a, QPointF b, QPointF c, QColor colour) {
  Fill(p, Poly({a, b, c}), colour);
}

// A box from x -0.45 to -0.25 with a cone widening to x 0. Shift moves the whole body sideways.
void SpeakerBody(QPainter& p, QColor ink, double shift) {
  Fill(p,
       Poly({{-0.45 + shift, -0.14},
             {-0.25 + shift, -0.14},
             {0.0 + shift, -0.4},
             {0.0 + shift, 0.4},
             {-0.25 + shift, 0.14},
             {-0.45 + shift, 0.14}}),
       ink);
}

// The arrow is drawn pointing up (tip at y -0.46). Because y points down, a positive rotation
// turns it clockwise on screen, so 90 points east. Save and restore keep the rotation from leaking
// into later drawing.
void Arrow(QPainter& p, QColor ink, double degrees) {
  p.save();
  p.rotate(degrees);
  Fill(p,
       Poly({{0, -0.46},
             {0.4, 0.0},
             {0.14, 0.0},
             {0.14, 0.42},
             {-0.14, 0.42},
             {-0.14, 0.0},
             {-0.4, 0.0}}),
       ink);
  p.restore();
}

void Folder(QPainter& p, QColor ink, bool open) {
  // The back sheet with its tab is darker than the front. It is darker still when the folder is
  // open, so the slanted front stands out.
  Fill(p,
       Poly({{-0.46, -0.34},
             {-0.12, -0.34},
             {-0.02, -0.24},
             {0.46, -0.24},
             {0.46, 0.36},
             {-0.46, 0.36}}),
       open ? ink.darker(160) : ink.darker(130));
  if (open) {
    Fill(p, Poly({{-0.3, -0.08}, {0.5, -0.08}, {0.36, 0.36}, {-0.46, 0.36}}), ink);
  } else {
    Fill(p, QPolygonF(QRectF(-0.46, -0.12, 0.92, 0.48)), ink);
  }
}

// A rounded body on the left and a lens cone on the right, from x 0.12 to the edge.
void Camera(QPainter& p, QColor ink) {
  QPainterPath body;
  body.addRoundedRect(QRectF(-0.46, -0.22, 0.6, 0.44), 0.07, 0.07);
  Fill(p, body, ink);
  Fill(p, Poly({{0.12, -0.06}, {0.46, -0.24}, {0.46, 0.24}, {0.12, 0.06}}), ink);
}

// The outline is filled with the ground, so a window drawn later hides whatever lies under it. It
// is then topped by an ink title bar 0.12 high.
void WindowShape(QPainter& p, QRectF frame, const FaceStyle& s) {
  p.setPen(Stroke(s.ink, 0.07));
  p.setBrush(s.ground);
  p.drawRect(frame);
  p.fillRect(QRectF(frame.left(), frame.top(), frame.width(), 0.12), s.ink);
}

// Each glyph is drawn in a unit square centred on the origin, x to the right
// and y downwards, so one drawing serves every size; s.ink is its colour.
void Play(QPainter& p, const FaceStyle& s) {
  Triangle(p, {-0.3, -0.42}, {0.42, 0}, {-0.3, 0.42}, s.ink);
}

void Pause(QPainter& p, const FaceStyle& s) {
  p.fillRect(QRectF(-0.36, -0.4, 0.26, 0.8), s.ink);
  p.fillRect(QRectF(0.1, -0.4, 0.26, 0.8), s.ink);
}

void Stop(QPainter& p, const FaceStyle& s) { p.fillRect(QRectF(-0.36, -0.36, 0.72, 0.72), s.ink); }

// Two left-pointing triangles, one with its tip at the left edge and one with its tip at the
// centre.
void Rewind(QPainter& p, const FaceStyle& s) {
  Triangle(p, {0.0, -0.36}, {-0.46, 0}, {0.0, 0.36}, s.ink);
  Triangle(p, {0.46, -0.36}, {0.0, 0}, {0.46, 0.36}, s.ink);
}

void Forward(QPainter& p, const FaceStyle& s) {
  Triangle(p, {0.0, -0.36}, {0.46, 0}, {0.0, 0.36}, s.ink);
  Triangle(p, {-0.46, -0.36}, {0.0, 0}, {-0.46, 0.36}, s.ink);
}

void Minus(QPainter& p, const FaceStyle& s) { p.fillRect(QRectF(-0.42, -0.1, 0.84, 0.2), s.ink); }

// Minus's bar, crossed by a vertical bar of the same size.
void Plus(QPainter& p, const FaceStyle& s) {
  Minus(p, s);
  p.fillRect(QRectF(-0.1, -0.42, 0.2, 0.84), s.ink);
}

// The angle is a template argument, so each direction is a plain function that fits the
// UnitDrawing pointer type.
template <int Degrees>
void ArrowTo(QPainter& p, const FaceStyle& s) {
  Arrow(p, s.ink, Degrees);
}

void Ring(QPainter& p, const FaceStyle& s) {
  // A span of 360 makes a full circle. With a stroke of 0.12 it reaches radius 0.42.
  Arc(p, {0, 0}, 0.36, 0, 360, s.ink, 0.12);
  Disc(p, {0, 0}, 0.12, s.ink);
}

void Led(QPainter& p, const FaceStyle& s) { Disc(p, {0, 0}, 0.3, s.ink); }

// Two quarter arcs opening to the right, centred just right of the cone's tip at x -0.04.
void SpeakerWave(QPainter& p, const FaceStyle& s) {
  SpeakerBody(p, s.ink, -0.04);
  Arc(p, {-0.04, 0}, 0.22, -45, 90, s.ink, 0.08);
  Arc(p, {-0.04, 0}, 0.4, -45, 90, s.ink, 0.08);
}

// An X to the right of the speaker, from x 0.12 to 0.42.
void SpeakerOff(QPainter& p, const FaceStyle& s) {
  SpeakerBody(p, s.ink, -0.04);
  Line(p, {0.12, -0.16}, {0.42, 0.16}, s.ink, 0.09);
  Line(p, {0.12, 0.16}, {0.42, -0.16}, s.ink, 0.09);
}

// A door frame and an arrow going in (log on) or out (log out).
void Login(QPainter& p, const FaceStyle& s) {
  p.setPen(Stroke(s.ink, 0.09));
  p.setBrush(Qt::NoBrush);
  p.drawPolyline(Poly({{0.06, -0.42}, {0.42, -0.42}, {0.42, 0.42}, {0.06, 0.42}}));
  p.fillRect(QRectF(-0.46, -0.07, 0.5, 0.14), s.ink);
  Triangle(p, {0.0, -0.22}, {0.26, 0}, {0.0, 0.22}, s.ink);
}

void Logout(QPainter& p, const FaceStyle& s) {
  p.setPen(Stroke(s.ink, 0.09));
  p.setBrush(Qt::NoBrush);
  p.drawPolyline(Poly({{-0.06, -0.42}, {-0.42, -0.42}, {-0.42, 0.42}, {-0.06, 0.42}}));
  p.fillRect(QRectF(-0.22, -0.07, 0.46, 0.14), s.ink);
  Triangle(p, {0.2, -0.22}, {0.46, 0}, {0.2, 0.22}, s.ink);
}

void Gear(QPainter& p, const FaceStyle& s) {
  constexpr int kTeeth = 8;
  QPolygonF rim;
  for (int i = 0; i < kTeeth; ++i) {
    const double centre = i * 2 * M_PI / kTeeth;
    for (const auto& [offset, radius] : {std::pair{-0.3, 0.33}, std::pair{-0.17, 0.46},
                                         std::pair{0.17, 0.46}, std::pair{0.3, 0.33}}) {
      rim << QPointF(radius * std::cos(centre + offset), radius * std::sin(centre + offset));
    }
  }
  QPainterPath gear;
  gear.addPolygon(rim);
  gear.closeSubpath();
  gear.addEllipse(QPointF(0, 0), 0.14, 0.14);  // the hole (odd-even fill)
  Fill(p, gear, s.ink);
}

// The corner radius is half the capsule's width, so its ends are full semicircles. The cradle arc
// runs from 9 o'clock through 6 to 3 (the lower half). Its bottom is at -0.06 + 0.27 = 0.21, where
// the stand begins.
void Mic(QPainter& p, const FaceStyle& s) {
  QPainterPath capsule;
  capsule.addRoundedRect(QRectF(-0.15, -0.46, 0.3, 0.52), 0.15, 0.15);
  Fill(p, capsule, s.ink);
  Arc(p, {0, -0.06}, 0.27, 180, 180, s.ink, 0.07);
  Line(p, {0, 0.21}, {0, 0.4}, s.ink, 0.07);
  Line(p, {-0.18, 0.42}, {0.18, 0.42}, s.ink, 0.07);
}

// The lower-left window is drawn second. Its ground covers the corner of the first, so it appears
// in front.
void Popup(QPainter& p, const FaceStyle& s) {
  WindowShape(p, QRectF(-0.18, -0.42, 0.6, 0.48), s);
  WindowShape(p, QRectF(-0.42, -0.1, 0.6, 0.5), s);
}

// Four squares of 0.37 in a 2 x 2 layout. The first column ends at -0.05, leaving a 0.1 gap before
// the second at 0.05.
void Grid(QPainter& p, const FaceStyle& s) {
  for (double x : {-0.42, 0.05}) {
    for (double y : {-0.42, 0.05}) p.fillRect(QRectF(x, y, 0.37, 0.37), s.ink);
  }
}

// The head's bottom is at -0.2 + 0.18 = -0.02. The shoulders are the upper half of an ellipse
// whose centre line is y 0.42: the arc starts at its right end (0.4, 0.42) and goes over the top
// at y 0.04. closeSubpath then draws a flat base along y 0.42.
void User(QPainter& p, const FaceStyle& s) {
  Disc(p, {0, -0.2}, 0.18, s.ink);
  QPainterPath shoulders;
  shoulders.moveTo(0.4, 0.42);
  shoulders.arcTo(QRectF(-0.4, 0.04, 0.8, 0.76), 0, 180);
  shoulders.closeSubpath();
  Fill(p, shoulders, s.ink);
}

// Three arcs centred on the lower-left dot, opening to the upper right. The widest, radius 0.76,
// runs from (0.41, 0.23) at 8 degrees to (-0.23, -0.41) at 82 degrees, so it stays inside the unit
// square.
void Motion(QPainter& p, const FaceStyle& s) {
  const QPointF origin(-0.34, 0.34);
  Disc(p, origin, 0.11, s.ink);
  for (double radius : {0.32, 0.54, 0.76}) Arc(p, origin, radius, 8, 74, s.ink, 0.1);
}

void CameraOn(QPainter& p, const FaceStyle& s) { Camera(p, s.ink); }

// The gap is drawn in s.ground. It blends in only when that colour matches what lies behind the
// glyph, which is why NoSignal passes its own fill colour as the ground.
void CameraOff(QPainter& p, const FaceStyle& s) {
  Camera(p, s.ink);
  Line(p, {-0.42, -0.42}, {0.42, 0.42}, s.ground, 0.22);  // a gap around the slash
  Line(p, {-0.42, -0.42}, {0.42, 0.42}, s.ink, 0.09);
}

// Two mirrored curves form the bell's sides, with a clapper disc under the rim and a small knob on
// top.
void Bell(QPainter& p, const FaceStyle& s) {
  QPainterPath bell;
  bell.moveTo(-0.38, 0.26);
  bell.cubicTo(-0.24, 0.18, -0.32, -0.38, 0, -0.38);
  bell.cubicTo(0.32, -0.38, 0.24, 0.18, 0.38, 0.26);
  bell.closeSubpath();
  Fill(p, bell, s.ink);
  Disc(p, {0, 0.34}, 0.09, s.ink);
  Disc(p, {0, -0.41}, 0.05, s.ink);
}

void Bolt(QPainter& p, const FaceStyle& s) {
  Fill(
      p,
      Poly(
          {{0.12, -0.46}, {-0.3, 0.06}, {-0.03, 0.06}, {-0.14, 0.46}, {0.3, -0.08}, {0.03, -0.08}}),
      s.ink);
}

void Rec(QPainter& p, const FaceStyle& s) { Disc(p, {0, 0}, 0.34, s.ink); }

void FolderClosed(QPainter& p, const FaceStyle& s) { Folder(p, s.ink, false); }

void FolderOpen(QPainter& p, const FaceStyle& s) { Folder(p, s.ink, true); }

// A recorder's front: two slots and a lamp.
void Dvr(QPainter& p, const FaceStyle& s) {
  QPainterPath box;
  box.addRoundedRect(QRectF(-0.46, -0.24, 0.92, 0.48), 0.06, 0.06);
  p.setPen(Stroke(s.ink, 0.07));
  // The body is filled with the ink darkened 260 percent, so the bright outline, slots and lamp
  // stand out against it.
  p.setBrush(s.ink.darker(260));
  p.drawPath(box);
  Line(p, {-0.32, -0.07}, {0.08, -0.07}, s.ink, 0.06);
  Line(p, {-0.32, 0.08}, {0.08, 0.08}, s.ink, 0.06);
  Disc(p, {0.27, 0}, 0.09, s.ink);
}

// Two pairs of quarter arcs, one pair opening right and one opening left, around a central dot.
void Sensor(QPainter& p, const FaceStyle& s) {
  Disc(p, {0, 0}, 0.13, s.ink);
  for (double radius : {0.28, 0.44}) {
    Arc(p, {0, 0}, radius, -45, 90, s.ink, 0.08);
    Arc(p, {0, 0}, radius, 135, 90, s.ink, 0.08);
  }
}

using UnitDrawing = void (*)(QPainter&, const FaceStyle&);

// A function-local static map, built on first use and then shared. Its keys are the glyph names of
// the table. DrawUnitGlyph looks names up with at(), which throws on a missing name. That is why
// DrawGlyph checks contains first, and why the art pictures use only names listed here.
const std::map<QString, UnitDrawing>& Drawings() {
  static const std::map<QString, UnitDrawing> drawings = {
      {"play", Play},
      {"pause", Pause},
      {"stop", Stop},
      {"rewind", Rewind},
      {"forward", Forward},
      {"minus", Minus},
      {"plus", Plus},
      {"arrow_n", ArrowTo<0>},
      {"arrow_ne", ArrowTo<45>},
      {"arrow_e", ArrowTo<90>},
      {"arrow_se", ArrowTo<135>},
      {"arrow_s", ArrowTo<180>},
      {"arrow_sw", ArrowTo<225>},
      {"arrow_w", ArrowTo<270>},
      {"arrow_nw", ArrowTo<315>},
      {"ring", Ring},
      {"led", Led},
      {"speaker_wave", SpeakerWave},
      {"speaker_off", SpeakerOff},
      {"login", Login},
      {"logout", Logout},
      {"gear", Gear},
      {"mic", Mic},
      {"popup", Popup},
      {"grid", Grid},
      {"user", User},
      {"motion", Motion},
      {"camera", CameraOn},
      {"camera_off", CameraOff},
      {"bell", Bell},
      {"bolt", Bolt},
      {"rec", Rec},
      {"folder", FolderClosed},
      {"folder_open", FolderOpen},
      {"dvr", Dvr},
      {"sensor", Sensor},
  };
  return drawings;
}

// Draws text centred in area, as large as fits.
void CentredText(QPainter& p, const QString& text, QRect area, QColor colour) {
  // Centring uses integer division, so an odd leftover pixel goes to the right or bottom. If the
  // text is wider than area even at scale 1, the offset turns negative and the text overhangs both
  // sides equally.
  const int scale = pixel_font::FittingScale(text, area.size());
  const QSize size = pixel_font::TextSize(text, scale);
  pixel_font::DrawText(p,
                       {area.left() + (area.width() - size.width()) / 2,
                        area.top() + (area.height() - size.height()) / 2},
                       text, scale, colour);
}

void RightAlignedText(QPainter& p, const QString& text, QPoint topRight, int scale, QColor colour) {
  // Subtracts the text width so lines of different length end at the same x, as "ID" and
  // "PASSWORD" do at 101.
  const QSize size = pixel_font::TextSize(text, scale);
  pixel_font::DrawText(p, {topRight.x() - size.width(), topRight.y()}, text, scale, colour);
}

// Insetting by half a pixel puts the 1-pixel pen on pixel centres. The frame is then crisp and
// stays inside area.
void Panel(QPainter& p, QRectF area, QColor ground, QColor frame, double radius) {
  p.setPen(QPen(frame, 1));
  p.setBrush(ground);
  p.drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

// Translating to the box centre and then scaling maps the square ±0.5 onto box. For box (14, 9,
// 26, 26), the point (0.5, 0) lands at (40, 22). A non-square box stretches the glyph, and stroke
// widths scale with it. Restore undoes the transform, pen and brush.
void DrawUnitGlyph(QPainter& p, const QString& name, const FaceStyle& style, QRectF box) {
  p.save();
  p.translate(box.center());
  p.scale(box.width(), box.height());
  Drawings().at(name)(p, style);
  p.restore();
}

// The log-on dialog: the edits of the dialog sit at (111, 73) and (111, 103),
// 141 x 20, so the picture frames those places and labels them.
void LoginPanel(QPainter& p, const BitmapSpec& spec) {
  using namespace palette;
  const QRect all(0, 0, spec.width, spec.height);
  Panel(p, all, kDarkGround, QColor(0, 150, 0), 0);  // square: it is the whole window
  // A header band 44 pixels high inside the frame, with a one-pixel green rule under it at y 45.
  p.fillRect(QRect(1, 1, spec.width - 2, 44), QColor(28, 40, 28));
  p.fillRect(QRect(1, 45, spec.width - 2, 1), QColor(0, 150, 0));
  DrawUnitGlyph(p, "user", {kBlack, kDarkGround, QColor(), kGreen}, QRectF(14, 9, 26, 26));
  pixel_font::DrawText(p, {50, 12}, spec.label, 3, kGreen);
  // Each frame is 2 pixels larger on every side than its edit: 109 + 2 = 111, 145 - 4 = 141 and 24
  // - 4 = 20.
  for (int top : {73, 103}) Panel(p, QRectF(109, top - 2, 145, 24), kBlack, QColor(0, 120, 0), 2);
  // The labels sit 4 pixels below each edit's top and end 8 pixels left of its frame at 109.
  RightAlignedText(p, "ID", {101, 77}, 2, kGreen);
  RightAlignedText(p, "PASSWORD", {101, 107}, 2, kGreen);
}

// Uses its own bluish-grey colours rather than a face style. The glyph square is half the height,
// starting at 12 percent. The text band runs from 70 percent to 4 pixels above the bottom: for a
// height of 100, the glyph covers y 12 to 62 and the text 70 to 96.
void NoSignal(QPainter& p, const BitmapSpec& spec) {
  const QColor ground(14, 18, 22);
  const QColor ink(96, 110, 122);
  p.fillRect(QRect(0, 0, spec.width, spec.height), ground);
  p.setPen(QPen(QColor(40, 48, 56), 1));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(0.5, 0.5, spec.width - 1, spec.height - 1));
  const double side = spec.height * 0.5;
  DrawUnitGlyph(p, "camera_off", {ground, ground, QColor(), ink},
                QRectF((spec.width - side) / 2, spec.height * 0.12, side, side));
  const int textTop = int(spec.height * 0.7);
  CentredText(p, spec.label, QRect(4, textTop, spec.width - 8, spec.height - textTop - 4),
              ink.lighter(130));
}

// The volume area of the playback bar: the level line runs at y 6 to 8 from
// x 28 to 98, the knob sits at y 4, and the time text is written white at (25, 15).
void VolumeTrack(QPainter& p, const BitmapSpec& spec) {
  using namespace palette;
  // The black fill first keeps the corners outside the rounded panel black.
  p.fillRect(QRect(0, 0, spec.width, spec.height), kBlack);
  Panel(p, QRect(0, 0, spec.width, spec.height), QColor(20, 26, 20), QColor(46, 58, 46), 4);
  DrawUnitGlyph(p, "speaker_wave", {kBlack, kDarkGround, QColor(), QColor(0, 160, 0)},
                QRectF(6, 1, 14, 12));
  // A black well from x 26 to 114 and y 5 to 9 that contains the level line, with a one-pixel
  // shadow line under it.
  p.fillRect(QRect(26, 5, 89, 5), kBlack);
  p.fillRect(QRect(26, 10, 89, 1), QColor(46, 58, 46));
}

void Knob(QPainter& p, const BitmapSpec& spec) {
  p.fillRect(QRect(0, 0, spec.width, spec.height), palette::kBlack);
  Panel(p, QRect(0, 0, spec.width, spec.height), QColor(200, 212, 200), QColor(90, 102, 90), 2);
}

// The thumb of the grid's scroll strip: the view writes the row numbers on it
// at (10, 10) and (10, 35), white, with a line between them.
void Board(QPainter& p, const BitmapSpec& spec) {
  p.fillRect(QRect(0, 0, spec.width, spec.height), palette::kBlack);
  Panel(p, QRect(0, 0, spec.width, spec.height), QColor(24, 32, 24), QColor(255, 255, 128), 4);
}

}  // namespace

// A "text" glyph ignores box and uses the whole bitmap less a 2-pixel margin: 40 x 20 gives the
// area (2, 2, 36, 16). Checking the name before calling DrawUnitGlyph turns an unknown name into
// false instead of an exception.
bool DrawGlyph(QPainter& painter, const BitmapSpec& spec, const FaceStyle& style, QRectF box) {
  if (spec.glyph == "text") {
    CentredText(painter, spec.label, QRect(2, 2, spec.width - 4, spec.height - 4), style.ink);
    return true;
  }
  if (!Drawings().contains(spec.glyph)) return false;
  DrawUnitGlyph(painter, spec.glyph, style, box);
  return true;
}

// Art functions take the spec rather than a style. They paint at pixel coordinates and take their
// size from spec.width and spec.height.
bool DrawArt(QPainter& painter, const BitmapSpec& spec) {
  static const std::map<QString, void (*)(QPainter&, const BitmapSpec&)> arts = {
      {"login_panel", LoginPanel},
      {"no_signal", NoSignal},
      {"volume_track", VolumeTrack},
      {"knob", Knob},
      {"board", Board},
  };
  const auto found = arts.find(spec.glyph);
  if (found == arts.end()) return false;
  found->second(painter, spec);
  return true;
}
