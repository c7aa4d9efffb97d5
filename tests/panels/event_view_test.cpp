// The event detail view: which status pictures it draws for a record, and
// what it keeps between records.
#include <QImage>

#include "QV_cEventView.h"
#include "events_fixture.h"
#include "shots.h"

namespace {

// Solid 32 x 32 status pictures: every "off" picture grey, each "on" picture
// its own colour, so a sampled pixel says which picture a cell shows.
const QColor kOff(128, 128, 128);
const QColor kOn[5] = {QColor(255, 0, 0), QColor(0, 200, 0), QColor(0, 0, 255), QColor(255, 0, 255),
                       QColor(0, 255, 255)};
constexpr int kRowY[5] = {65, 90, 115, 140, 165};  // motion, video loss, alarm input, alarm output, recording

class EventViewTest : public EventsTest {
 protected:
  void SetUp() override {
    EventsTest::SetUp();
    std::filesystem::create_directories(Root() / "Icon");
    for (int kind = 0; kind < 5; ++kind) {
      for (int on = 0; on < 2; ++on) {
        QImage picture(32, 32, QImage::Format_RGB32);
        picture.fill(on ? kOn[kind] : kOff);
        picture.save(QString::fromStdString((Root() / "Icon").string()) + QString("/%1.bmp").arg(100 + 5 * kind + on));
      }
    }
    Open();  // loads the status pictures of the folder
    view_.OnInitDialog();
    view_.resize(650, 215);
  }

  void Show(const QString* name, const QV_SDVR_REPORT* record) {
    view_.OnMessage(UM_SHOW_EVENT, AsWParam(name), AsLParam(record ? new QV_SDVR_REPORT(*record) : nullptr));
  }
  QImage Grab() { return view_.grab().toImage().convertToFormat(QImage::Format_RGB32); }
  static QColor Cell(const QImage& image, int kind, int channel) {
    return image.pixelColor(72 + 33 * channel + 8, kRowY[kind] + 8);
  }
  static bool HasBlueInNameBox(const QImage& image) {
    for (int y = 10; y < 34; ++y) {
      for (int x = 175; x < 590; ++x) {
        if (image.pixelColor(x, y) == QColor(0, 0, 255)) return true;
      }
    }
    return false;
  }

  QV_cEventView view_;
};

TEST_F(EventViewTest, MaskBitsLightTheirChannelsPictures) {
  QV_SDVR_REPORT record;
  record.motionMask = 0x8001;
  record.recordingMask = 0x0002;
  const QString name = "Cam1";
  Show(&name, &record);
  const QImage image = Grab();
  SaveShot(image, "event_view");
  for (int channel = 0; channel < 16; ++channel) {
    const bool motion = channel == 0 || channel == 15;
    EXPECT_EQ(Cell(image, 0, channel), motion ? kOn[0] : kOff) << channel;
    EXPECT_EQ(Cell(image, 4, channel), channel == 1 ? kOn[4] : kOff) << channel;
    for (int kind : {1, 2, 3}) EXPECT_EQ(Cell(image, kind, channel), kOff) << kind << " " << channel;
  }
  EXPECT_TRUE(HasBlueInNameBox(image));
}

TEST_F(EventViewTest, ANameWithoutARecordShowsAnEmptyGridAndNoNameClearsBoth) {
  const QString name = "Cam1";
  Show(&name, nullptr);
  QImage image = Grab();
  const QColor background = image.pixelColor(5, 5);
  EXPECT_EQ(Cell(image, 0, 0), background);
  EXPECT_TRUE(HasBlueInNameBox(image));
  EXPECT_EQ(view_.DvrName(), "Cam1");

  QV_SDVR_REPORT record;
  record.motionMask = 1;
  Show(&name, &record);
  const QString empty;
  Show(&empty, &record);  // the record given is freed, not kept
  EXPECT_EQ(view_.Event(), nullptr);
  EXPECT_EQ(view_.DvrName(), "");
  image = Grab();
  EXPECT_EQ(Cell(image, 0, 0), background);
  EXPECT_FALSE(HasBlueInNameBox(image));
  Show(nullptr, &record);
  EXPECT_EQ(view_.Event(), nullptr);
}

}  // namespace
