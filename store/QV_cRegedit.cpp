/*
 * Keeps the last event shown and passes dialog translation to the shared language service.
 */
#include "QV_cRegedit.h"

#include "QV_cMultiLanguage.h"

void QV_cRegedit::Add_Event(int ch, std::time_t time, const QString& name, const QString& key, int keep) {
  // With keep set, a new keyed event never replaces one that is already keyed.
  if (!key.isEmpty() && keep && !glo_Event_Key.isEmpty()) return;  // the event already shown stays
  glo_Event_ch = ch;
  glo_Event_Time = time;
  glo_Event_Name = name;
  glo_Event_Key = key;
}

void QV_cRegedit::SubLanguage(QWidget* dlg, int id) { QV_cMultiLanguage::SubLanguage(dlg, id); }
