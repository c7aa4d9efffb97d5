#pragma once
// The bus mix-in of the program's windows: a window derives from its Qt widget
// class and from QV_cRegedit, joins the bus when it is set up, and receives
// the broadcasts in OnMessage. It also holds two process-wide values: the
// last-event slot shared by the alarm code and the main frame, and the
// message-beep setting. Both are used on the user-interface thread only.
#include <QString>
#include <ctime>

#include "QV_cUserDB.h"
#include "message_window.h"

class QWidget;

class QV_cRegedit : public MessageWindow {
 public:
  // Join the bus: a dialog calls OnInitDialog, a view OnInitialUpdate.
  void OnInitDialog() { QV_cUserDB::SetRegedit(this); }
  void OnInitialUpdate() { QV_cUserDB::SetRegedit(this); }
  // Leave the bus (also done automatically when the window is destroyed).
  void DeleteWnd() { QV_cUserDB::DeleteWnd(this); }
  void QVMessage(int msg, WPARAM wParam, LPARAM lParam) { QV_cUserDB::QVMessage(msg, wParam, lParam); }

  // Replaces the text of the item with control id `id` of dlg by its translation.
  static void SubLanguage(QWidget* dlg, int id);

  // Stores an event in the last-event slot. The site is kept by its key
  // (str_nID), never by pointer, so a deleted site leaves nothing dangling;
  // readers look the site up again. An empty key clears the slot. With a key
  // and keep not 0, an event already stored stays until the slot is cleared.
  static void Add_Event(int ch, std::time_t time, const QString& name, const QString& key, int keep);
  static int Get_Event_ch() { return glo_Event_ch; }
  // The key of the stored event's site; empty while no event is stored.
  static QString Get_Event_Key() { return glo_Event_Key; }
  static QString Get_Event_Name() { return glo_Event_Name; }
  // The stored event's time, or 0 while no event is stored.
  static std::time_t Get_Event_playTime() { return glo_Event_Key.isEmpty() ? 0 : glo_Event_Time; }
  static void Set_MessageBeep(int beep) { glo_nMessageBeep = beep; }
  static int Get_MessageBeep() { return glo_nMessageBeep; }

 private:
  static inline int glo_Event_ch = 0;
  static inline std::time_t glo_Event_Time = 0;
  static inline QString glo_Event_Name;
  static inline QString glo_Event_Key;
  static inline int glo_nMessageBeep = -1;
};
