// A video window goes at once, whatever its threads are doing: the worker
// left with them joins them once they end.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <atomic>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "background_job.h"
#include "window/QV_c264Wnd.h"
#include "window_test_support.h"

namespace {

// The loader opens a "file" that is a pipe nobody writes to, and is stuck
// there: the window is destroyed and freed all the same, and its loader is
// joined once the pipe opens.
TEST(VideoWindowEnd, AWindowGoesAtOnceWhileItsThreadIsStuck) {
  QTemporaryDir dir;
  const std::string pipe = dir.filePath("stuck.264").toStdString();
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  RecordingOwner owner;
  auto* wnd = new QV_c264Wnd(&owner);
  wnd->InitWnd(0);
  wnd->InitEnvironment(0, QString(KARV_PROGRAM_DIR) + "/");
  wnd->SetFileName(QString::fromStdString(pipe));
  wnd->DestroyWindow();
  delete wnd;

  std::atomic<bool> ended{false};
  std::thread waiter([&] {
    WaitForWorkApart();
    ended = true;
  });
  RunEvents(50);
  EXPECT_FALSE(ended);  // the loader is still stuck
  const int writer = ::open(pipe.c_str(), O_WRONLY | O_CLOEXEC);  // the loader's open returns
  EXPECT_GE(writer, 0);
  ::close(writer);  // and it reads an empty file
  waiter.join();
  EXPECT_TRUE(ended);
}

}  // namespace
