// The map viewer's right-click menus and the commands they carry. Every
// command checks the operator's rights again where it runs; a group or DVR
// element acts on the group or DVR its name or key finds, or not at all.
#include <QMenu>

#include "QV_cMapElement.h"
#include "map/QV_cMapViewer.h"
#include "QV_cUserInfo.h"
#include "map/map_menu.h"
#include "qv_messages.h"

namespace {

// kPopupShow is the parameter sent with kPopupAccount; the other kinds carry a group index or the
// address of a key string.
constexpr WPARAM kPopupAccount = 1;    // UM_SHOW_POPUP kinds
constexpr LPARAM kPopupShow = 64;
constexpr WPARAM kPopupGroupByIndex = 2;
constexpr WPARAM kPopupDvrShown = 3;
constexpr WPARAM kPopupGroupByKey = 4;
constexpr WPARAM kPopupDvrByKey = 5;

// Hands the request to the main window and returns its answer; the callers here ignore it.
LRESULT ShowPopup(WPARAM kind, LPARAM parameter) {
  return QV_cUserDB::SendToMainWnd(UM_SHOW_POPUP, kind, parameter);
}

}  // namespace

// Elements are scanned in index order, skipping those Counts rejects. A click on no element opens
// the map's own menu: the DVR's map with the site's status, a group map when m_nGroup is nonzero,
// else the top map.
void QV_cMapViewer::OpenContextMenu(QPoint at) {
  // The first element whose point is hit; a camera's preview box hit first
  // ends the click.
  for (int e = 0; e < ElementCount(); ++e) {
    if (!Counts(e)) continue;
    if (Element(e)->ButtonDown(rect(), at)) {
      // Recorded before any early return, so the later command acts on this element.
      m_nChosen = e;
      if (m_nDvr >= 0 || OnSiteMap()) return;  // the elements of a DVR's map have no menu
      const Target target = Resolve(e);
      if (!target.found) return;
      if (IsGroupElement(e)) {
        ShowMenu(map_menu::kGroupElement, 0, at);
      } else {
        // The DVR's status comes from the main window so the menu can be trimmed to what fits it.
        const auto status = QV_cUserDB::SendToMainWnd(UM_QUERY_DVR_STATUS, WPARAM(target.group), target.dvr);
        ShowMenu(map_menu::kSiteElement, int(status), at);
      }
      return;
    }
    // A preview box hit before any point stops the scan without a menu.
    if (Element(e)->BUttonPlayerDown(rect(), at)) return;
  }
  if (m_nDvr >= 0) {
    if (m_pUserInfo) ShowMenu(map_menu::kSiteMap, m_pUserInfo->GetStatus(), at);
    return;
  }
  ShowMenu(m_nGroup != 0 ? map_menu::kGroupMap : map_menu::kTopMap, 0, at);
}

// Items already trimmed by permission and status; an empty list shows nothing. Closing the
// previous menu first keeps one open at a time, and WA_DeleteOnClose makes each menu delete
// itself.
void QV_cMapViewer::ShowMenu(int submenu, int status, QPoint at) {
  QV_cMenuItems items = map_menu::Items(submenu, QV_cUserDB::GetPermision(), status);
  if (items.empty()) return;
  site_menu::Translate(items);
  if (m_pMenu) m_pMenu->close();
  QMenu* menu = site_menu::BuildMenu(items, this);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // Each action's data holds its command id, which OnCommand receives.
  QObject::connect(menu, &QMenu::triggered, this, [this](QAction* action) { OnCommand(action->data().toInt()); });
  m_pMenu = menu;
  menu->popup(mapToGlobal(at));
}

// Rights are checked again and the chosen element resolved afresh, so a group or DVR that can no
// longer be found gets no action.
void QV_cMapViewer::OnCommand(int id) {
  using namespace site_menu;
  if (!IsAllowed(id, QV_cUserDB::GetPermision())) return;
  const Target chosen = Resolve(m_nChosen);
  const bool chosenGroup = chosen.found && IsGroupElement(m_nChosen);
  const bool chosenDvr = chosen.found && !chosenGroup;
  switch (id) {
    case kCmdConfigTop: ShowPopup(kPopupAccount, kPopupShow); return;
    case kCmdConfigGroupMap: ShowPopup(kPopupGroupByIndex, m_nGroup); return;
    case kCmdConfigDvr:
      if (OnSiteMap()) {
        QString key = m_pUserInfo->m_strNID;
        // The popup receives the address of a local copy of the key.
        ShowPopup(kPopupDvrShown, AsLParam(&key));
      } else if (chosenDvr) {
        QString key = chosen.site->m_strNID;
        ShowPopup(kPopupDvrByKey, AsLParam(&key));
      }
      return;
    case kCmdConfigGroup:
      // Group configuration only from the top map: no DVR and group 0.
      if (chosenGroup && m_nDvr < 0 && m_nGroup == 0) {
        QString key = Element(m_nChosen)->str_nID;
        ShowPopup(kPopupGroupByKey, AsLParam(&key));
      }
      return;
    case kCmdOpenGroup:
    case kCmdOpenDvr: OpenElement(m_nChosen); return;
    case kCmdConnect:
    case kCmdLivePlay:
      // On a DVR's map the site acts itself: argument 0 for Connect or Disconnect, 1 for Live Play
      // or Live Stop.
      if (OnSiteMap())
        m_pUserInfo->Connect(id == kCmdConnect ? 0 : 1);
      else if (chosenDvr)
        TreeCommand(id, chosen.group, chosen.dvr);
      return;
    case kCmdDisconnect:
    case kCmdLiveStop:
      if (OnSiteMap()) {
        m_pUserInfo->DisConnect(id == kCmdDisconnect ? 0 : 1);
        // Set after Disconnect as well as after Live Stop.
        m_pUserInfo->m_bLiveClosed = 1;
      } else if (chosenDvr) {
        TreeCommand(id, chosen.group, chosen.dvr);
      }
      return;
    case kCmdNewDvr:
    // New items go under the map being shown.
    case kCmdNewGroup: TreeCommand(id, m_nGroup, m_nDvr); return;
    case kCmdDeleteDvr:
      // On a DVR's map the map's own DVR is deleted, else the chosen one.
      if (m_nDvr >= 0)
        TreeCommand(id, m_nGroup, m_nDvr);
      else if (chosenDvr)
        TreeCommand(id, chosen.group, chosen.dvr);
      return;
    case kCmdDeleteGroup:
      // The group deletion takes the group index less one.
      if (chosenGroup) TreeCommand(id, chosen.group - 1, m_nDvr);
      return;
    case kCmdSettingDvr:
      if (OnSiteMap()) QV_cUserDB::SendToMainWnd(UM_OPEN_DVR_SETTING, AsWParam(m_pUserInfo), 0);
      return;
    default: return;
  }
}

void QV_cMapViewer::TreeCommand(int command, int group, int dvr) {
  // Group goes in x and DVR in y; the message carries the point's address.
  QPoint place(group, dvr);
  QVMessage(UM_TREE_COMMAND, WPARAM(command), AsLParam(&place));
}

void QV_cMapViewer::OpenElement(int e) {
  const Target target = Resolve(e);
  if (!target.found) return;
  // A group opens with DVR -1, a DVR with its own index.
  if (IsGroupElement(e))
    QVMessage(UM_OPEN_OBJECT, WPARAM(target.group), -1);
  else
    QVMessage(UM_OPEN_OBJECT, WPARAM(target.group), target.dvr);
}
