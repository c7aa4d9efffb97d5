#pragma once
// The site database object and the process-wide state of the program: the
// window list and broadcast (the bus), the shut-down flag, the recording folder
// and the status pictures. One QV_cUserDB exists while the program runs; the
// static members live as long as the store library.
#include <QImage>
#include <QString>
#include <atomic>
#include <mutex>
#include <vector>

#include "cancel_token.h"
#include "message_window.h"
#include "qv_types.h"

class QV_cUserDB {
 public:
  QV_cUserDB();
  ~QV_cUserDB();
  QV_cUserDB(const QV_cUserDB&) = delete;
  QV_cUserDB& operator=(const QV_cUserDB&) = delete;

  // ---- window list and broadcast ----------------------------------------

  // Appends wnd to the window list (a window joined twice is reached twice).
  static void SetRegedit(MessageWindow* wnd);
  // Empties the first slot that holds wnd; nothing when wnd is not listed.
  static void DeleteWnd(MessageWindow* wnd);
  // Sends msg to every listed window in join order, on the user-interface
  // thread. From a worker it waits until every handler has run; the wait ends
  // early when token (the sending connection's) or the program's closing is
  // cancelled before the walk started.
  static void QVMessage(int msg, WPARAM wParam, LPARAM lParam, const CancelToken* token = nullptr);
  // From now on nothing is broadcast; never undone.
  static void CloseProgram();
  static bool IsClosing() { return m_bClose != 0; }
  // Empties every slot of the window list.
  static void Destroy();
  // Windows on the list, empty slots not counted (for diagnostics and tests).
  static int RegisteredCount();

  // ---- program folder, recording folder, status pictures ------------------

  static QString GetCurrPath();
  static QString GetSaveFilePath();
  static void SetSaveFilePath(const QString& path);
  // Status picture: type 0 motion, 1 video loss, 2 alarm input, 3 sensor,
  // 4 recording; the "on" picture when on is not 0. Null for another type.
  static const QImage* GetQVBitmap(int type, int on);
  static void cs_EnterConnect() { m_csConnect.lock(); }
  static void cs_LeaveConnect() { m_csConnect.unlock(); }
  static void cs_EnterCamera() { m_csCamera.lock(); }
  static void cs_LeaveCamera() { m_csCamera.unlock(); }

  // The shut-down flag: 1 once CloseProgram ran.
  static inline std::atomic<int> m_bClose{0};

 private:
  static void LoadStatusBitmaps();
  static void OnWindowDestroyed(MessageWindow* wnd);
  static void CompactWindows();

  static const bool s_destroyHookInstalled;
  static std::vector<MessageWindow*> m_ArrWnd;  // touched on the UI thread only
  static int s_broadcastDepth;                   // nesting of running broadcasts

  static std::mutex s_saveMutex;
  static QString g_SaveFilePath;
  static QImage g_bitMD[2], g_bitVL[2], g_bitAL[2], g_bitSE[2], g_bitREC[2];
  static std::mutex m_csConnect;
  static std::mutex m_csCamera;
};
