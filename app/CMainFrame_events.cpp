// The event log from the main window: paging through it for the alarm
// strip, the event list's context menu and playing an event back.
#include <QCursor>
#include <QMenu>

#include "CMainFrame.h"
#include "QV_cAlarmView.h"
#include "QV_cControlDlg.h"
#include "QV_cUpdateData.h"
#include "QV_cUserInfo.h"
#include "qv_messages.h"

void CMainFrame::OnEventPage(int direction) {
  if (direction != event_paging::kOlder && direction != event_paging::kNewer) return;
  EventCursor from{Get_Event_Key(), Get_Event_playTime(), 0};
  // The row paged to last, while the slot still shows that event.
  if (from.time != 0 && from.key == m_EventCursor.key && from.time == m_EventCursor.time) from.row = m_EventCursor.row;
  std::optional<PagedEvent> next;
  if (auto db = QV_cUserDB::GetConnection()) next = event_paging::Page(*db, direction, from);
  QV_cUserInfo* site = next ? m_pUpdateData->GetInfo(next->key) : nullptr;
  if (site) {
    Add_Event(next->mask, next->time, site->m_strName, site->m_strNID, 0);
    m_EventCursor = {site->m_strNID, next->time, next->row};
  } else {
    Add_Event(0, 0, QString(), QString(), 1);
    m_EventCursor = {};
  }
  GetAlarmView()->update();
}

void CMainFrame::OnEventLogMenu(const QString* code, const QString* time) {
  if (!code || !time || m_pEventMenu) return;
  QMenu menu(this);
  menu.setObjectName(QStringLiteral("EVENT_MENU"));
  QAction* playback = menu.addAction(QV_cMultiLanguage::GetTrans(QStringLiteral("Playback")));
  // Only a connected DVR that plays nothing back can play the event.
  if (m_pUpdateData->GetShowMenu(*code) != 0) {
    m_strEventCode = *code;
    m_strEventTime = *time;
    playback->setData(int(ID_EVENT_PLAYBACK));
    QObject::connect(playback, &QAction::triggered, this, [this] { OnCommand(ID_EVENT_PLAYBACK); });
  } else {
    playback->setData(int(ID_EVENT_PLAYBACK_NONE));
    playback->setEnabled(false);
  }
  m_pEventMenu = &menu;
  menu.exec(QCursor::pos());
  m_pEventMenu = nullptr;
}

void CMainFrame::OnEventPlayback(const QV_sEventPlayback* record) {
  if (!record || !record->key || !record->time) return;
  PlayEvent(*record->key, *record->time, record->channelMask);
}

void CMainFrame::PlayEvent(const QString& code, const QString& time, int mask) {
  if (!m_pUpdateData) return;
  if (mask < 0)
    m_pUpdateData->PlaySearch(code, time);
  else
    m_pUpdateData->PlaySearch(code, time, mask);
  m_pControlDlg->update();
}
