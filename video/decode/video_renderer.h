#pragma once
// Decoding and drawing for one video window: a frame record's video goes
// through the window's H.264 decoder, the bottom-field deinterlacer and one
// scale (bicubic, or an area filter into a cell of half the size or less),
// and is converted into an RGB image of the window's client size, whose
// border holds the selection frame and whose picture carries the overlays.
// The finished image is swapped in under a short lock; painting only copies
// it to the screen.
//
// Threads: DecordingData and SnapshotPicture run on the window's play thread;
// OpenDecoder and the setters may be called from any thread; Paint and
// ShownImage from the user-interface thread.
#include <QImage>
#include <QSize>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>

#include "decode/deinterlacer.h"
#include "decode/ffmpeg_handles.h"
#include "decode/h264_decoder.h"
#include "decode/picture_overlay.h"

class QPainter;

enum class RenderResult {
  kShown,          // a new image is ready: the window repaints
  kDecodedOnly,    // decoded, nothing new to show (no picture yet, or hidden)
  kNoData,         // the record holds no video
  kNoDecoder,      // the sample stream could not set a decoder up; retried next frame
  kRejected,       // the decoder refused the data
  kNoPictureArea,  // the client area is too small for a picture
};

class VideoRenderer {
 public:
  // Size of the snapshot the motion-area page asks for.
  static constexpr QSize kSnapshotSize{353, 238};

  explicit VideoRenderer(std::filesystem::path sampleStream);

  // Sets the decoder up ahead of the first frame, which otherwise pays for
  // it on its way to the screen. False when the sample stream sets none up:
  // each frame tries again.
  bool OpenDecoder();

  // Decodes one frame record's video part: the record's first videoSize bytes,
  // i.e. the 8-byte frame descriptor followed by the H.264 access unit. Every
  // frame is decoded (later pictures refer to it); it is drawn only while the
  // window is visible. `arrived` (the frame's arrival, steady ticks; 0 when
  // unknown) goes with the frame's own picture to the paint, which in a
  // stream that reorders its frames comes out of a later frame. With show
  // false the picture is drawn but kept back until ShowDrawn: a file's frame
  // is decoded ahead of its due, so that only the paint is left on its way to
  // the screen.
  RenderResult DecordingData(const std::uint8_t* data, int length, std::int64_t arrived = 0, bool show = true);
  // Shows the picture DecordingData kept back; false when there is none.
  bool ShowDrawn();
  // Draws the newest decoded picture when it was decoded while the window
  // was hidden and never drawn (the window is shown again: a stream that has
  // ended, or is paused, sends no other). Play thread. Its arrival goes as
  // unknown: shown this late, it says nothing of the picture's delay.
  RenderResult DrawUndrawn();
  // Whether such a picture waits (any thread).
  bool HasUndrawn() const { return undrawn_; }

  // The latest decoded picture stretched to size (null image without one).
  QImage SnapshotPicture(QSize size = kSnapshotSize);

  void SetClientSize(QSize size);
  QSize ClientSize() const;
  void SetVisible(bool visible) { visible_ = visible; }
  void SetGroupNumber(int number) { groupNumber_ = number; }
  void SetRecordDot(bool lit) { recordDot_ = lit; }
  void SetStreamMode(bool stream, bool live) { streamMode_ = stream; live_ = live; }
  // Also redraws the frame of the image on screen, so a click shows at once.
  void SetSelected(bool selected);
  // The recorded time drawn on a playback picture from the next one on
  // (empty: none). Play thread.
  void SetRecordedTime(const QString& text) { recordedTime_ = text; }

  // Draws the latest image with its top left at the painter's origin and
  // returns the arrival its frame was decoded with (0 without one).
  std::int64_t Paint(QPainter& painter) const;
  QImage ShownImage() const;

  const H264Decoder& Decoder() const { return decoder_; }

  // The planes the scaler reads: a whole picture or one field of it.
  struct PictureView {
    explicit PictureView(const AVFrame& f);
    const std::uint8_t* data[4] = {};
    int linesize[4] = {};
    int width = 0;
    int height = 0;
    AVPixelFormat format = AV_PIX_FMT_NONE;
  };

 private:
  static constexpr int kDescriptorBytes = 8;

  PictureOverlay CurrentOverlay() const;
  // Draws the decoder's current picture into the image the window shows.
  RenderResult DrawPicture(std::int64_t arrived, bool show = true);
  bool ScalePicture(const PictureView& picture, QImage& target, QSize pictureSize, bool areaFilter);
  bool PrepareScaled(AVPixelFormat pictureFormat, QSize size);
  void ShowImage(QImage& image, bool selectedDrawn, std::int64_t arrived);

  const std::filesystem::path sampleStream_;
  std::mutex openLock_;  // one opening at a time
  std::atomic<bool> decoderOpen_{false};
  H264Decoder decoder_;
  Deinterlacer deinterlacer_;
  ffmpeg::SwsContextPtr scaler_;     // picture to the picture area's size
  ffmpeg::SwsContextPtr converter_;  // that size to RGB
  ffmpeg::FramePtr scaled_;          // the scaler's output, reused while the size holds
  ffmpeg::SwsContextPtr snapshotScaler_;
  OverlayStamp stamp_;
  TimeStamp timeStamp_;
  QString recordedTime_;  // play thread
  QImage back_;  // drawn by the play thread, swapped with front_
  bool keptBack_ = false;  // play thread: back_ holds a picture to show, drawn with these
  bool keptSelected_ = false;
  std::int64_t keptArrived_ = 0;

  std::atomic<std::uint64_t> clientSize_{0};
  std::atomic<bool> visible_{true};
  std::atomic<bool> undrawn_{false};  // the newest picture was decoded while hidden
  std::atomic<int> groupNumber_{0};
  std::atomic<bool> recordDot_{false};
  std::atomic<bool> streamMode_{false};
  std::atomic<bool> live_{false};
  std::atomic<bool> selected_{false};

  mutable std::mutex frontLock_;
  QImage front_;
  bool frontSelected_ = false;  // the frame colour front_ carries
  std::int64_t frontArrived_ = 0;  // the arrival of front_'s frame
};
