#include "QV_cRegedit.h"

#include "QV_cMultiLanguage.h"

void QV_cRegedit::Add_Event(int ch, std::time_t time, const QString& name, QV_cUserInfo* info, int keep) {
  if (info && keep && glo_Event_Info) return;  // the event already shown stays
  glo_Event_ch = ch;
  glo_Event_Time = time;
  glo_Event_Name = name;
  glo_Event_Info = info;
}

void QV_cRegedit::SubLanguage(QWidget* dlg, int id) { QV_cMultiLanguage::SubLanguage(dlg, id); }
