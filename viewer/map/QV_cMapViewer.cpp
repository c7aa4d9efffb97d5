// Loading, element lookup and painting of the map viewer. Mouse and edit
// mode are in QV_cMapViewer_edit.cpp, menus and commands in
// QV_cMapViewer_menu.cpp.
#include "map/QV_cMapViewer.h"

#include <QImageReader>
#include <QPainter>

#include "QV_cMapElement.h"
#include "QV_cUserInfo.h"
#include "QV_cUtil.h"
#include "focus_chain.h"
#include "map/map_view_rules.h"
#include "map/program_ctrl_key.h"
#include "player/QV_cPlayer.h"
#include "qv_messages.h"
#include "window/QV_c264Wnd.h"

namespace {

constexpr const char* kGroupParent = "-1";  // str_pID of a group element

}  // namespace

QV_cMapViewer::QV_cMapViewer(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);  // the whole client is painted every time
  setMouseTracking(true);
  setFocusPolicy(Qt::ClickFocus);
  program_ctrl_key::Watch();  // a Ctrl pressed before the first poll counts
  m_CtrlSource = program_ctrl_key::Held;
  m_Timer.setInterval(kCtrlPollMs);
  QObject::connect(&m_Timer, &QTimer::timeout, this, [this] { PollCtrl(); });
  // A DVR deleted from the address book must not stay behind as the map's DVR.
  QV_cUserInfo::AddGoneListener(this, [this](QV_cUserInfo* site) {
    if (site == m_pUserInfo) m_pUserInfo = nullptr;
  });
}

QV_cMapViewer::~QV_cMapViewer() {
  QV_cUserInfo::RemoveGoneListener(this);
  // Video windows lying on the map belong to the grid view underneath. A
  // copy of the child list: each re-parenting takes a child out of it.
  const QObjectList kids = children();
  for (QObject* child : kids) {
    if (auto* wnd = dynamic_cast<QV_c264Wnd*>(child)) {
      wnd->hide();
      focus_chain::Reparent(wnd, parentWidget());
    }
  }
}

void QV_cMapViewer::OnInitDialog() {
  QV_cRegedit::OnInitDialog();
  QVMessage(UM_GET_MAP_INFO, 0, -1);  // the answer names the element array
  m_Timer.start();
}

LRESULT QV_cMapViewer::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case UM_MAP_ELEMENTS: m_pArrMap = FromParam<QV_cUserDB::QV_cMapElementArray>(wParam); return 0;
    case UM_VIEW_RESIZED:
      if (const auto* size = FromParam<QSize>(lParam)) setGeometry(0, 0, size->width(), size->height());
      update();
      return 0;
    case UM_SELECTION_INFO: OnSelectionInfo(FromParam<QV_cUserInfo>(wParam), int(lParam)); return 0;
    case UM_SELECT_DVR: OnSelectDvr(int(wParam), int(lParam)); return 0;
    case UM_BG_IMAGE_CHANGED:
      if (const auto* path = FromParam<QString>(lParam)) LoadBackground(*path);
      update();
      return 0;
    case UM_DVR_STATUS:
    case UM_DB_CHANGED:
      if (isVisible()) update();
      return 0;
    case UM_RETURN_WINDOW: OnReturnPlayer(FromParam<MessageWindow>(wParam)); return 0;
    default: return 0;
  }
}

// A channel player bound to a camera element comes back onto its preview box.
void QV_cMapViewer::OnReturnPlayer(MessageWindow* wnd) {
  auto* player = dynamic_cast<QV_cPlayer*>(wnd);
  if (!player || !player->GetMap()) return;
  player->setGeometry(player->GetMap()->GetPos(rect()));
  player->lower();
  player->show();
}

// ---- loading ------------------------------------------------------------------

void QV_cMapViewer::OnSelectionInfo(QV_cUserInfo* site, int group) {
  // The elements are about to be replaced: captured pictures and a held
  // element go with the old map.
  EndEdit();
  m_pUserInfo = site;
  m_nMapGroup = group;
  QVMessage(UM_GET_MAP_INFO, AsWParam(site), group);
  m_nChosen = -1;
  LoadBackground(site ? QV_cUserDB::GetBGImgPath(site->m_strNID, nullptr) : QV_cUserDB::GetBGImgPath(group, nullptr));
  update();
}

void QV_cMapViewer::OnSelectDvr(int group, int dvr) {
  if (group != m_nGroup || dvr != m_nDvr) {
    m_nGroup = group;
    m_nDvr = dvr;
    update();
  }
  if (m_pUserInfo && m_nGroup > 0 && m_nDvr >= 0)
    QVMessage(UM_MAP_TARGET, AsWParam(m_pArrMap), m_pUserInfo->GetID());
  else
    QVMessage(UM_MAP_TARGET, 0, 0);
}

void QV_cMapViewer::LoadBackground(const QString& stored) {
  // Only ever read as a picture; anything else leaves the map black.
  m_pBgImage = QImage();
  const QString file = map_rules::BackgroundFile(stored, QV_cUtil::GetCurrPath(1));
  if (file.isEmpty()) return;
  QImageReader reader(file);
  m_pBgImage = reader.read();
}

// ---- elements -------------------------------------------------------------------

int QV_cMapViewer::ElementCount() const { return m_pArrMap ? int(m_pArrMap->size()) : 0; }

QV_cMapElement* QV_cMapViewer::Element(int e) const {
  return e >= 0 && e < ElementCount() ? (*m_pArrMap)[std::size_t(e)].get() : nullptr;
}

bool QV_cMapViewer::IsGroupElement(int e) const {
  const QV_cMapElement* element = Element(e);
  return element && element->str_pID == kGroupParent;
}

bool QV_cMapViewer::Counts(int e) const {
  if (!OnSiteMap()) return true;
  return map_rules::ShownOnSiteMap(e, m_pUserInfo->GetLimitCh() < QV_cUserInfo::kMaxChannel);
}

QV_cMapViewer::Target QV_cMapViewer::Resolve(int e) const {
  Target target;
  const QV_cMapElement* element = Element(e);
  if (!element || OnSiteMap()) return target;
  if (IsGroupElement(e)) {
    for (int g = 1; g < QV_cUserDB::GetGroupCount(); ++g) {
      if (QV_cUserDB::GetGroupName_s(g).compare(element->strGName, Qt::CaseInsensitive) == 0) {
        target.found = true;
        target.group = g;
        return target;
      }
    }
    return target;
  }
  target.site = QV_cUserDB::FindSite(element->str_nID, &target.group, &target.dvr);
  target.found = target.site != nullptr;
  return target;
}

int QV_cMapViewer::IconOf(int e) const {
  if (OnSiteMap()) return map_rules::SiteMapIcon(e, m_pUserInfo->GetStatus());
  const Target target = Resolve(e);
  QV_cMapElement* element = Element(e);
  if (IsGroupElement(e)) {
    if (!target.found) return 0;  // a group with no DVR connected
    return QV_cUserDB::SendToMainWnd(UM_QUERY_GROUP_ONLINE, AsWParam(&element->strOName), target.group) != 0 ? 1 : 0;
  }
  if (!target.found) return 2;  // DVR not connected
  int place[2] = {target.group, target.dvr};
  return int(QV_cUserDB::SendToMainWnd(UM_QUERY_DVR_ICON, AsWParam(&element->strOName), AsLParam(place)));
}

// ---- painting ----------------------------------------------------------------------

void QV_cMapViewer::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (!m_pBgImage.isNull()) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(map_rules::FittedBackground(m_pBgImage.size(), size()), m_pBgImage);
  }
  if (!m_pArrMap) return;
  painter.setPen(Qt::white);
  painter.setBackground(Qt::black);
  painter.setBackgroundMode(Qt::OpaqueMode);
  painter.setBrush(Qt::white);  // the circles' fill
  // Last to first: lower indexes lie on top.
  for (int e = ElementCount() - 1; e >= 0; --e) {
    if (!Counts(e)) continue;
    Element(e)->Draw(&painter, rect(), IconOf(e));
  }
}
