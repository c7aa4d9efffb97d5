#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>
#include <filesystem>
#include <gtest/gtest.h>

#include "QV_cMapElement.h"

namespace {

const QRect kMap(0, 0, 800, 600);
const QPoint kP(400, 300);  // the point of an element at 0.5, 0.5
const QColor kGround(128, 128, 128);

std::vector<QV_cMapElement*>& Written() {
  static std::vector<QV_cMapElement*> rows;
  return rows;
}

// A program folder of its own per test (the icon cache is keyed by path).
class MapElementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    qputenv("KARV_HOME", dir_.path().toUtf8());
    Written().clear();
    QV_cMapElement::SetMapInfoWriter([](QV_cMapElement* e) { Written().push_back(e); });
  }
  void TearDown() override {
    QV_cMapElement::SetMapInfoWriter(nullptr);
    qunsetenv("KARV_HOME");
  }
  void MakeIcon(const char* file, QSize size, QColor colour) {
    std::filesystem::create_directories(dir_.path().toStdString() + "/Icon");
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(dir_.path() + "/Icon/" + file, "BMP"));
  }
  static std::unique_ptr<QV_cMapElement> Element(const char* name, const char* angle = "0.") {
    auto e = std::make_unique<QV_cMapElement>();
    e->strOName = name;
    e->SetPos("0.5", "0.5");
    e->strAngle = angle;
    return e;
  }
  // Draws e onto grey as the map viewer does: white text on black, white fill.
  static QImage Drawn(QV_cMapElement& e, int icon) {
    QImage image(kMap.size(), QImage::Format_RGB32);
    image.fill(kGround);
    QPainter dc(&image);
    dc.setPen(Qt::white);
    dc.setBrush(Qt::white);
    dc.setBackground(Qt::black);
    dc.setBackgroundMode(Qt::OpaqueMode);
    e.Draw(&dc, kMap, icon);
    return image;
  }
  QTemporaryDir dir_;
};

TEST_F(MapElementTest, KindFromFirstCharacterOfName) {
  const std::pair<const char*, int> cases[] = {
      {"1_[03]", 1}, {"2_[01]", 2}, {"3_[16]", 3}, {"Lobby", 0}, {"4_[01]", 0}, {"", 0}, {"3rd floor", 3}};
  for (const auto& [name, kind] : cases) EXPECT_EQ(Element(name)->Kind(), kind) << name;
}

TEST_F(MapElementTest, PreviewBoxAtStoredAngles) {
  struct Case {
    const char* angle;
    QPoint topLeftFromP;
  };
  const Case cases[] = {
      {"0.", {38, -48}},  // to the right
      {"90.00000", {-72, 62}},  // down
      {"180.00000", {-182, -48}},
  };
  for (const Case& c : cases) {
    const auto camera = Element("3_[01]", c.angle);
    EXPECT_EQ(camera->Point(kMap), kP);
    EXPECT_EQ(camera->GetPos(kMap), QRect(kP + c.topLeftFromP, QSize(144, 96))) << c.angle;
  }
  EXPECT_EQ(Element("1_[01]")->GetPos(kMap), QRect(0, 0, 0, 0));
}

TEST_F(MapElementTest, HitTests) {
  const auto sensor = Element("1_[01]");
  const std::pair<QPoint, int> pointCases[] = {
      {{0, 25}, 1},  {{0, 30}, 1}, {{0, 31}, 0}, {{0, -20}, 1}, {{0, -25}, 0},
      {{20, 0}, 1},  {{21, 0}, 0}, {{-20, 0}, 1}, {{-21, 0}, 0},
  };
  for (const auto& [offset, hit] : pointCases) {
    EXPECT_EQ(sensor->ButtonDown(kMap, kP + offset), hit) << offset.x() << "," << offset.y();
  }

  const auto camera = Element("3_[01]");  // preview centre P + (110, 0)
  const QPoint C = kP + QPoint(110, 0);
  const std::pair<QPoint, int> boxCases[] = {
      {{74, 50}, 1}, {{-74, -50}, 1}, {{75, 0}, 0}, {{0, 51}, 0}, {{-75, 0}, 0},
  };
  for (const auto& [offset, hit] : boxCases) {
    EXPECT_EQ(camera->BUttonPlayerDown(kMap, C + offset), hit) << offset.x() << "," << offset.y();
  }
  EXPECT_EQ(camera->ButtonDown(kMap, kP), 1);  // cameras have a point too
  EXPECT_EQ(sensor->BUttonPlayerDown(kMap, C), 0);
}

TEST_F(MapElementTest, TurningStoresTheAngleAndWritesTheRow) {
  const std::pair<QPoint, const char*> cases[] = {
      {{500, 300}, "720.00000"}, {{300, 300}, "540.00000"}, {{400, 400}, "450.00000"},
      {{400, 200}, "630.00000"}, {{500, 400}, "765.00000"},
  };
  for (const auto& [pt, stored] : cases) {
    const auto camera = Element("3_[01]");
    Written().clear();
    camera->SetAngle(kMap, pt);
    EXPECT_EQ(camera->strAngle, stored);
    ASSERT_EQ(Written().size(), 1u);
    EXPECT_EQ(Written().front(), camera.get());
    // The preview now lies towards pt.
    const QPoint towards = camera->PreviewCentre(kMap) - kP;
    EXPECT_GT(QPoint::dotProduct(towards, pt - kP), 0) << stored;
  }

  const auto camera = Element("3_[01]", "600.00000");
  Written().clear();
  camera->SetAngle(kMap, kP);  // on the point itself: no direction
  EXPECT_EQ(camera->strAngle, "600.00000");
  EXPECT_TRUE(Written().empty());
}

TEST_F(MapElementTest, PositionsFromTextAndFromTheMouse) {
  QV_cMapElement e;
  EXPECT_EQ(e.strX, "0.9");
  EXPECT_EQ(e.strAngle, "0.");
  const struct {
    const char *x, *y, *storedX, *storedY;
  } texts[] = {
      {"1.2", "-0.5", "0.1", "0.9"},
      {"-0.01", "1.00001", "0.9", "0.1"},
      {"0.25000", "1", "0.25000", "1"},  // in range: the text as it is
  };
  for (const auto& t : texts) {
    e.SetPos(t.x, t.y);
    EXPECT_EQ(e.strX, t.storedX);
    EXPECT_EQ(e.strY, t.storedY);
  }
  EXPECT_TRUE(Written().empty());  // loading a row writes nothing

  e.SetPos(kMap, QPoint(200, 150));
  EXPECT_EQ(e.strX, "0.25000");
  EXPECT_EQ(e.strY, "0.25000");
  e.SetPos(kMap, QPoint(1000, -10));  // dragged past the edge: stored uncorrected
  EXPECT_EQ(e.strX, "1.25000");
  EXPECT_EQ(e.strY, "-0.01667");
  EXPECT_EQ(Written().size(), 2u);

  e.SetPos(QRect(), QPoint(10, 10));  // an empty map has no fractions
  EXPECT_EQ(e.strX, "1.25000");
  EXPECT_EQ(Written().size(), 2u);
}

TEST_F(MapElementTest, DrawsCircleIconAndLabelBelow) {
  MakeIcon("sen_off.bmp", {16, 16}, Qt::red);
  auto sensor = Element("1_[03]");
  const QImage image = Drawn(*sensor, 5);

  EXPECT_EQ(image.pixelColor(kP), QColor(Qt::red));  // icon, 16 x 16 centred on P
  EXPECT_EQ(image.pixelColor(kP - QPoint(8, 8)), QColor(Qt::red));
  EXPECT_EQ(image.pixelColor(kP + QPoint(7, 7)), QColor(Qt::red));
  EXPECT_EQ(image.pixelColor(kP + QPoint(10, 0)), QColor(Qt::white));  // circle's fill
  EXPECT_EQ(image.pixelColor(kP - QPoint(14, 0)), QColor(Qt::black));  // its 2-pixel outline
  EXPECT_EQ(image.pixelColor(kP - QPoint(17, 0)), kGround);

  // The label " SENSOR_[03] " is centred under the point, its top 20 pixels below it.
  const QFontMetrics fm(QFont(), &image);  // the painter's default font
  const int w = fm.horizontalAdvance(" SENSOR_[03] ");
  const int left = kP.x() - w / 2 - 1;
  const int top = kP.y() + 20;
  EXPECT_EQ(image.pixelColor(left, top), QColor(Qt::black));  // opaque background of the leading blank
  EXPECT_EQ(image.pixelColor(left - 1, top), kGround);
  EXPECT_EQ(image.pixelColor(left, top - 1), kGround);
  EXPECT_EQ(image.pixelColor(kP.x(), top - 2), kGround);  // nothing between circle and label
  int textPixels = 0;
  for (int x = left; x < left + w; ++x)
    for (int y = top; y < top + fm.height(); ++y) textPixels += image.pixelColor(x, y).lightness() > 128;
  EXPECT_GT(textPixels, 50);  // the glyphs, in the pen's white
}

TEST_F(MapElementTest, MissingIconLeavesCircleAndLabel) {
  auto site = Element("Lobby");
  const QImage image = Drawn(*site, 4);
  EXPECT_EQ(image.pixelColor(kP), QColor(Qt::white));  // no icon over the fill
  EXPECT_EQ(image.pixelColor(kP - QPoint(14, 0)), QColor(Qt::black));
  const int w = QFontMetrics(QFont(), &image).horizontalAdvance(" Lobby ");
  EXPECT_EQ(image.pixelColor(kP.x() - w / 2 - 1, kP.y() + 20), QColor(Qt::black));
  EXPECT_EQ(Drawn(*site, -1), image);  // an index outside the table draws no icon either
  EXPECT_EQ(Drawn(*site, 11), image);
}

TEST_F(MapElementTest, CameraPreviewNoSignalAndCapture) {
  MakeIcon("NoSignal.BMP", {144, 96}, Qt::blue);
  auto camera = Element("3_[02]");
  const QRect box(kP + QPoint(38, -48), QSize(144, 96));
  const QPoint labelTopLeft = box.center() + QPoint(1, 1) - QPoint(68, 64);  // C - (68, 64)

  QImage image = Drawn(*camera, 7);  // odd icon: no live video
  EXPECT_EQ(image.pixelColor(box.topLeft()), QColor(Qt::blue));
  EXPECT_EQ(image.pixelColor(box.bottomRight()), QColor(Qt::blue));
  EXPECT_EQ(image.pixelColor(box.bottomRight() + QPoint(1, 1)), kGround);
  EXPECT_EQ(image.pixelColor(labelTopLeft), QColor(Qt::black));
  EXPECT_EQ(image.pixelColor(labelTopLeft - QPoint(1, 0)), kGround);
  EXPECT_EQ(image.pixelColor(kP + QPoint(0, 21)), kGround);  // no label under a camera's point

  image = Drawn(*camera, 10);  // live video: the box is left to the video window
  EXPECT_EQ(image.pixelColor(box.center()), kGround);

  // What the viewer shows under the box (the live window) stands in while editing.
  QWidget viewer;
  viewer.resize(kMap.size());
  viewer.setAutoFillBackground(true);
  viewer.setPalette(QPalette(Qt::darkGray));
  QWidget live(&viewer);
  live.setGeometry(box);
  live.setAutoFillBackground(true);
  live.setPalette(QPalette(Qt::yellow));
  camera->Capture(kMap, &viewer);
  ASSERT_TRUE(camera->HasCapture());
  image = Drawn(*camera, 7);
  EXPECT_EQ(image.pixelColor(box.topLeft()), QColor(Qt::yellow));
  EXPECT_EQ(image.pixelColor(box.bottomRight()), QColor(Qt::yellow));
  camera->ReleaseCapture();
  EXPECT_EQ(Drawn(*camera, 7).pixelColor(box.center()), QColor(Qt::blue));

  auto sensor = Element("1_[01]");
  sensor->Capture(kMap, &viewer);  // only cameras capture
  EXPECT_FALSE(sensor->HasCapture());
}

}  // namespace
