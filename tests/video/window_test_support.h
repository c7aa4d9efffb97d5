#pragma once
// Helpers of the video-window tests: waiting on the event loop, an owner
// window that records the messages it gets, and a look at shown pictures.
#include <QImage>
#include <QWidget>
#include <mutex>
#include <vector>

#include "message_window.h"
#include "qv_messages.h"
#include "wait_for.h"

struct Message {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};

// Stands in for the grid view (or the group view's owner): keeps every
// message and answers UM_SHOW_GROUP with showGroupAnswer.
class RecordingOwner : public QWidget, public MessageWindow {
 public:
  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override {
    std::lock_guard lock(mutex_);
    messages_.push_back({msg, wParam, lParam});
    return msg == UM_SHOW_GROUP && wParam == 0 ? showGroupAnswer : 0;
  }
  std::vector<Message> Messages() {
    std::lock_guard lock(mutex_);
    return messages_;
  }
  std::vector<Message> Of(UINT msg) {
    std::vector<Message> out;
    for (const Message& m : Messages())
      if (m.msg == msg) out.push_back(m);
    return out;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    messages_.clear();
  }
  LRESULT showGroupAnswer = 0;

 private:
  std::mutex mutex_;
  std::vector<Message> messages_;
};

// Share of the pixels inside the 3-pixel border that are not near black.
inline double LitShare(const QImage& image) {
  if (image.width() <= 6 || image.height() <= 6) return 0.0;
  int lit = 0, total = 0;
  for (int y = 3; y < image.height() - 3; y += 2) {
    for (int x = 3; x < image.width() - 3; x += 2) {
      const QRgb p = image.pixel(x, y);
      lit += (qRed(p) + qGreen(p) + qBlue(p)) > 60 ? 1 : 0;
      ++total;
    }
  }
  return double(lit) / total;
}
