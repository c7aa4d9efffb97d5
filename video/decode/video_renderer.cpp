#include "decode/video_renderer.h"

#include <QPainter>
#include <cstring>

namespace {

// Full-range variants the scaler wants named by range instead of by format.
AVPixelFormat WithoutFullRange(AVPixelFormat f, bool& fullRange) {
  fullRange = true;
  switch (f) {
    case AV_PIX_FMT_YUVJ420P: return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P: return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P: return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P: return AV_PIX_FMT_YUV440P;
    default: fullRange = false; return f;
  }
}

// Gets the cached context (bicubic unless told) from a w x h picture of
// format to the target size and format, carrying the picture's range (the YUVJ
// formats are named by their range instead). Null when the formats can't convert.
SwsContext* CachedScaler(ffmpeg::SwsContextPtr& scaler, int srcW, int srcH, AVPixelFormat format,
                         int dstW, int dstH, AVPixelFormat target, int filter = SWS_BICUBIC) {
  bool fullRange = false;
  format = WithoutFullRange(format, fullRange);
  if (target != AV_PIX_FMT_RGB32) target = format;
  scaler.reset(sws_getCachedContext(scaler.release(), srcW, srcH, format, dstW, dstH, target, filter,
                                    nullptr, nullptr, nullptr));
  // The range travels in the context, not in the cache key: check it each time.
  if (scaler) {
    int* inv = nullptr;
    int* table = nullptr;
    int srcRange = 0, dstRange = 0, brightness = 0, contrast = 0, saturation = 0;
    if (sws_getColorspaceDetails(scaler.get(), &inv, &srcRange, &table, &dstRange, &brightness, &contrast,
                                 &saturation) >= 0 &&
        srcRange != int(fullRange)) {
      const int keptRange = target == AV_PIX_FMT_RGB32 ? dstRange : int(fullRange);
      sws_setColorspaceDetails(scaler.get(), inv, int(fullRange), table, keptRange, brightness, contrast,
                               saturation);
    }
  }
  return scaler.get();
}

bool ScaleInto(SwsContext* scaler, const std::uint8_t* const* data, const int* linesize, int height,
               std::uint8_t* dst, int dstStride) {
  std::uint8_t* const planes[4] = {dst, nullptr, nullptr, nullptr};
  const int strides[4] = {dstStride, 0, 0, 0};
  return sws_scale(scaler, data, linesize, 0, height, planes, strides) > 0;
}

// The top field: every even line, the lines the deinterlacer keeps as they are.
VideoRenderer::PictureView TopField(const AVFrame& f) {
  VideoRenderer::PictureView v{f};
  for (int i = 0; i < 4; ++i) v.linesize[i] *= 2;
  v.height = (f.height + 1) / 2;
  return v;
}

std::uint64_t PackSize(QSize s) {
  return (std::uint64_t(std::uint32_t(s.width())) << 32) | std::uint32_t(s.height());
}
QSize UnpackSize(std::uint64_t v) { return QSize(int(std::int32_t(v >> 32)), int(std::int32_t(v))); }

// The RGB converter's fast path takes even sizes only: at an odd width or
// height the library falls back to generic code with full chroma
// interpolation, five to ten times slower (a 1273x953 window cost 9.6 ms a
// frame against 1.1 ms at 1274x954). So the converted area is rounded up to
// even; its extra column or row lands in the border, which the frame covers.
QSize EvenSize(QSize s) { return QSize(s.width() + (s.width() & 1), s.height() + (s.height() & 1)); }

}  // namespace

VideoRenderer::VideoRenderer(std::filesystem::path sampleStream)
    : sampleStream_(std::move(sampleStream)), scaled_(ffmpeg::MakeFrame()) {}

void VideoRenderer::SetClientSize(QSize size) { clientSize_ = PackSize(size); }
QSize VideoRenderer::ClientSize() const { return UnpackSize(clientSize_); }

bool VideoRenderer::OpenDecoder() {
  std::lock_guard lock(openLock_);
  if (!decoderOpen_) decoderOpen_.store(decoder_.Open(sampleStream_), std::memory_order_release);
  return decoderOpen_;
}

PictureOverlay VideoRenderer::CurrentOverlay() const {
  PictureOverlay o;
  o.groupNumber = groupNumber_;
  o.recordDot = recordDot_;
  o.streamMode = streamMode_;
  o.live = live_;
  o.selected = selected_;
  return o;
}

RenderResult VideoRenderer::DecordingData(const std::uint8_t* data, int length, std::int64_t arrived, bool show) {
  if (!data || length <= kDescriptorBytes) return RenderResult::kNoData;
  if (!decoderOpen_.load(std::memory_order_acquire) && !OpenDecoder()) return RenderResult::kNoDecoder;

  const auto decoded = decoder_.Decode(data + kDescriptorBytes, std::size_t(length - kDescriptorBytes), arrived);
  if (decoded == H264Decoder::Result::kRejected) return RenderResult::kRejected;
  if (decoded == H264Decoder::Result::kNoPicture) return RenderResult::kDecodedOnly;
  if (!visible_) {
    undrawn_ = true;
    return RenderResult::kDecodedOnly;
  }
  // The picture's own frame, which came before this one when the stream
  // reorders its frames.
  return DrawPicture(decoder_.PictureTag(), show);
}

bool VideoRenderer::ShowDrawn() {
  if (!keptBack_) return false;
  keptBack_ = false;
  ShowImage(back_, keptSelected_, keptArrived_);
  return true;
}

RenderResult VideoRenderer::DrawUndrawn() {
  if (!undrawn_ || !visible_ || !decoder_.HasPicture()) return RenderResult::kDecodedOnly;
  return DrawPicture(0);
}

RenderResult VideoRenderer::DrawPicture(std::int64_t arrived, bool show) {
  keptBack_ = false;
  const QSize client = ClientSize();
  const QSize pictureSize = client - QSize(2 * kPictureBorder, 2 * kPictureBorder);
  if (pictureSize.width() <= 0 || pictureSize.height() <= 0) return RenderResult::kNoPictureArea;

  if (back_.size() != client) back_ = QImage(client, QImage::Format_RGB32);
  if (back_.isNull()) return RenderResult::kNoPictureArea;

  const AVFrame& picture = decoder_.Picture();
  PictureView source{picture};
  // Judged on the whole picture: the field below is half its height.
  const bool areaFilter = pictureSize.width() * 2 <= picture.width && pictureSize.height() * 2 <= picture.height;
  if (pictureSize.height() * 2 <= picture.height && Deinterlacer::Accepts(AVPixelFormat(picture.format))) {
    // Shrunk to half its height or less, the lines the deinterlacer rebuilds
    // would only be averaged away: the field it keeps is scaled on its own,
    // at half the cost.
    source = TopField(picture);
  } else if (const AVFrame* filtered = deinterlacer_.Deinterlace(picture)) {
    source = PictureView{*filtered};
  }
  if (!ScalePicture(source, back_, pictureSize, areaFilter)) return RenderResult::kDecodedOnly;

  const PictureOverlay overlay = CurrentOverlay();
  {
    QPainter painter(&back_);
    DrawSelectionFrame(painter, client, overlay.selected);
    // The marks belong to the picture: a tiny picture cuts them off.
    const QRect pictureArea(QPoint(kPictureBorder, kPictureBorder), pictureSize);
    painter.setClipRect(pictureArea);
    stamp_.Draw(painter, pictureArea.topLeft(), overlay);
    if (overlay.streamMode && !overlay.live) timeStamp_.Draw(painter, pictureArea, recordedTime_);
  }
  undrawn_ = false;
  if (!show) {
    keptBack_ = true;
    keptSelected_ = overlay.selected;
    keptArrived_ = arrived;
    return RenderResult::kShown;
  }
  ShowImage(back_, overlay.selected, arrived);
  return RenderResult::kShown;
}

VideoRenderer::PictureView::PictureView(const AVFrame& f)
    : width(f.width), height(f.height), format(AVPixelFormat(f.format)) {
  for (int i = 0; i < 4; ++i) {
    data[i] = f.data[i];
    linesize[i] = f.linesize[i];
  }
}

bool VideoRenderer::PrepareScaled(AVPixelFormat pictureFormat, QSize size) {
  bool fullRange = false;
  const int format = WithoutFullRange(pictureFormat, fullRange);
  if (scaled_->data[0] && scaled_->width == size.width() && scaled_->height == size.height() &&
      scaled_->format == format) {
    return true;
  }
  av_frame_unref(scaled_.get());
  scaled_->width = size.width();
  scaled_->height = size.height();
  scaled_->format = format;
  if (av_frame_get_buffer(scaled_.get(), 0) != 0) return false;
  // The scaler fills the picture; the even size's extra column or row,
  // converted into the border, stays defined.
  for (AVBufferRef* buffer : scaled_->buf)
    if (buffer) std::memset(buffer->data, 0, buffer->size);
  return true;
}

bool VideoRenderer::ScalePicture(const PictureView& picture, QImage& target, QSize pictureSize, bool areaFilter) {
  const int w = pictureSize.width();
  const int h = pictureSize.height();
  const AVPixelFormat format = picture.format;
  // Scaled in the picture's own format (bicubic, or an area filter, which
  // averages every picture pixel into a cell at half the size or less: a
  // sharper picture than bicubic there, for less work), then converted to
  // RGB: the converter's fast path does in one pass what the scaler's generic
  // RGB output would do per filter tap.
  PictureView source = picture;
  QSize converted = pictureSize;
  if (picture.width != w || picture.height != h) {
    converted = EvenSize(pictureSize);
    SwsContext* scaler = CachedScaler(scaler_, picture.width, picture.height, format, w, h, format,
                                      areaFilter ? SWS_AREA : SWS_BICUBIC);
    if (!scaler || !PrepareScaled(format, converted)) return false;
    if (sws_scale(scaler, picture.data, picture.linesize, 0, picture.height, scaled_->data, scaled_->linesize) <= 0) {
      return false;
    }
    source = PictureView{*scaled_};
  }
  const int stride = int(target.bytesPerLine());
  std::uint8_t* dst = target.bits() + std::ptrdiff_t(kPictureBorder) * stride + kPictureBorder * 4;
  SwsContext* converter =
      CachedScaler(converter_, converted.width(), converted.height(), format, converted.width(), converted.height(),
                   AV_PIX_FMT_RGB32);
  return converter && ScaleInto(converter, source.data, source.linesize, converted.height(), dst, stride);
}

void VideoRenderer::ShowImage(QImage& image, bool selectedDrawn, std::int64_t arrived) {
  std::lock_guard lock(frontLock_);
  std::swap(front_, image);
  frontSelected_ = selectedDrawn;
  frontArrived_ = arrived;
  // A selection change that came while this image was being drawn.
  if (selected_ != frontSelected_) {
    frontSelected_ = selected_;
    QPainter painter(&front_);
    DrawSelectionFrame(painter, front_.size(), frontSelected_);
  }
}

void VideoRenderer::SetSelected(bool selected) {
  selected_ = selected;
  std::lock_guard lock(frontLock_);
  if (front_.isNull() || frontSelected_ == selected) return;
  frontSelected_ = selected;
  QPainter painter(&front_);
  DrawSelectionFrame(painter, front_.size(), selected);
}

std::int64_t VideoRenderer::Paint(QPainter& painter) const {
  std::lock_guard lock(frontLock_);
  if (front_.isNull()) return 0;
  painter.drawImage(QPoint(0, 0), front_);
  return frontArrived_;
}

QImage VideoRenderer::ShownImage() const {
  // Shared, not copied: the play thread's next draw into this image detaches
  // it first, so looking at the picture costs the looker nothing.
  std::lock_guard lock(frontLock_);
  return front_;
}

QImage VideoRenderer::SnapshotPicture(QSize size) {
  if (!decoder_.HasPicture() || size.isEmpty()) return {};
  const AVFrame& picture = decoder_.Picture();
  QImage snapshot(size, QImage::Format_RGB32);
  SwsContext* scaler = CachedScaler(snapshotScaler_, picture.width, picture.height, AVPixelFormat(picture.format),
                                    size.width(), size.height(), AV_PIX_FMT_RGB32);
  if (!scaler || snapshot.isNull()) return {};
  if (!ScaleInto(scaler, picture.data, picture.linesize, picture.height, snapshot.bits(),
                 int(snapshot.bytesPerLine()))) {
    return {};
  }
  return snapshot;
}
