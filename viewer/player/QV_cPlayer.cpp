/*
 * Runs one channel player. It moves itself between its grid cell, a floating captioned window and
 * a maximised frameless window by reparenting, and records which one in m_nStatus (0, 1, 2). It
 * hands the cell back to its parent with UM_RETURN_WINDOW. Mouse presses steer it, pick it or open
 * its context menu, and holding the button shows its name tag after the delay. Data arrives as bus
 * messages and goes through OnSearchData to the data sink. A playback player with sub id 0 also
 * drives the request loop: SetInfo sends the start command, each finished channel block asks for
 * the next enabled one, and the last block of a second triggers the next-second command.
 */
#include "player/QV_cPlayer.h"

#include <span>

#include <QMouseEvent>
#include <QPainter>

#include "QV_cMapElement.h"
#include "QV_cMultiLanguage.h"
#include "QV_cUserDB.h"
#include "QV_cUserInfo.h"
#include "focus_chain.h"
#include "protocol/dvr_commands.h"
#include "protocol/dvr_replies.h"
#include "qv_messages.h"
#include "ui_thread.h"

namespace {

// A data message whose wParam is this value is meant for no player and is dropped.
constexpr WPARAM kNoPlayer = 260;  // a data message for no player
// Playback commands go out on this connection, and its status must reach kSearchUp before playback
// replies are used.
constexpr int kSearchConnection = 2;
constexpr int kSearchUp = 12;  // status from which the search connection is open

MessageWindow* AsWindow(QWidget* w) { return dynamic_cast<MessageWindow*>(w); }

}  // namespace

QV_cPlayer::QV_cPlayer(QWidget* parent) : QWidget(parent), m_pParent(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  m_NameTagTimer.setSingleShot(true);
  m_NameTagTimer.setInterval(kNameTagDelayMs);
  // The name tag appears only if the button is still held when this single-shot delay ends,
  // because a release stops the timer.
  QObject::connect(&m_NameTagTimer, &QTimer::timeout, this, [this] { ShowNameTag(); });
  m_NextTimer.setSingleShot(true);
  m_NextTimer.setInterval(0);
  // The zero-interval single shot sends the next-second command from the event loop after
  // OnSearchData has handed on the reply that completed the second, not from inside it.
  QObject::connect(&m_NextTimer, &QTimer::timeout, this, [this] {
    if (m_pInfo) m_pInfo->SendData(kSearchConnection, QString::fromStdString(dvrproto::PlaybackNextCommand()));
  });
  OnInitDialog();
}

QV_cPlayer::~QV_cPlayer() { DeleteWnd(); }

void QV_cPlayer::SetDeleyTime(int delay) {
  // The difference is positive when the delay shrank: a previous 10 then 7 gives 3. The first call
  // after InitDlg compares with -1.
  m_nDelayDiff = m_nPrevDelay - delay;
  m_nPrevDelay = delay;
}

void QV_cPlayer::InitDlg(int id, int subId, int order) {
  m_nID = id;
  m_nSubID = subId;
  m_nOrder = order;
  m_nPrevDelay = -1;
  m_nDelayDiff = 0;
}

void QV_cPlayer::SetInfo(QV_cUserInfo* site) {
  m_pInfo = site;
  // Each new binding announces its first data again.
  m_bFirstData = 1;
  // Only the playback driver (id 128 or more, sub id 0) starts playback. Live players and the
  // other playback channels just bind.
  if (!site || m_nID < kPlaybackId || m_nSubID != 0) return;
  const auto command = dvrproto::PlaybackStartCommand(site->GetVideoCh(QV_cUserInfo::kPlaybackSel),
                                                      std::int64_t(site->m_tPlayStart));
  // Nothing is sent when no command could be built from the channel selection and the start time.
  if (command) site->SendData(kSearchConnection, QString::fromStdString(*command));
}

void QV_cPlayer::DeletePlayer() {
  DeleteWnd();
  hide();
}

// ---- placement --------------------------------------------------------------------

void QV_cPlayer::ShowMaxied() {
  // With four cells picked, the grid shows the group instead of this player.
  if (QV_cUserDB::GetArrCount() == 4) {
    QVMessage(UM_SHOW_GROUP, 0, 0);
    return;
  }
  QWidget* oldParent = parentWidget();
  hide();
  // The player leaves its cell for a top-level frameless window, and the old parent is repainted
  // so the vacated cell redraws.
  focus_chain::Reparent(this, nullptr, Qt::Window | Qt::FramelessWindowHint);
  m_nStatus = 2;
  showMaximized();
  if (oldParent) oldParent->update();
}

void QV_cPlayer::ReturnToCell() {
  hide();
  focus_chain::Reparent(this, m_pParent, Qt::Widget);
  m_nStatus = 0;
  // The grid background answers by setting the player over the cell of its order and dropping the
  // steered cell.
  SendTo(AsWindow(m_pParent), UM_RETURN_WINDOW, AsWParam(static_cast<MessageWindow*>(this)), 0);
}

void QV_cPlayer::ShowReturn() {
  if (m_nStatus != 0) return ReturnToCell();
  QWidget* oldParent = parentWidget();
  hide();
  // The first float is placed from the old parent's screen frame, offset by half the float size.
  // After that, moveEvent keeps the last floating position, so the window reopens there.
  if (m_ptFloat == QPoint(-2222, -2222) && oldParent) {
    const QRect frame(oldParent->mapToGlobal(QPoint(0, 0)), oldParent->size());
    m_ptFloat = {(frame.left() + frame.width()) / 2 - kFloatSize.width() / 2,
                 (frame.top() + frame.height()) / 2 - kFloatSize.height() / 2};
  }
  focus_chain::Reparent(this, nullptr, Qt::Window);
  m_nStatus = 1;
  setGeometry(QRect(m_ptFloat, kFloatSize));
  setWindowTitle(QStringLiteral("%1 [CH %2]").arg(m_pInfo ? m_pInfo->m_strName : QString(), QString::number(ChannelNumber())));
  show();
  raise();
  if (oldParent) oldParent->update();
}

// ---- menu and commands ---------------------------------------------------------------

QV_cMenuItems QV_cPlayer::MenuItems() const {
  return player_menu::PlayerMenu(QV_cUserDB::GetArrCount(), Placement());
}

void QV_cPlayer::OnCommand(int command) {
  switch (command) {
    case player_menu::kCmdReturnViewer:
    case player_menu::kCmdShowDialog: ShowReturn(); break;
    case player_menu::kCmdShowMaximized: ShowMaxied(); break;
    case player_menu::kCmdClearGroup: QVMessage(UM_CLEAR_GROUP, 0, 0); break;
    case player_menu::kCmdSwapWindows: QVMessage(UM_SWAP_PLAYERS, 0, 0); break;
    default: break;
  }
}

// ---- mouse ------------------------------------------------------------------------------

void QV_cPlayer::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    QV_cUserDB::SetChoiceSel(-1);
    // The steered cell is dropped first. The menu is modal, and a dismissed menu yields 0, which
    // OnCommand ignores.
    OnCommand(site_menu::TrackMenu(MenuItems(), event->globalPosition().toPoint(), this));
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  // Only a player inside a cell reports the pick. The cell is its order, and the point carries its
  // id and its 1-based sub id, which the grid uses for the DVR lookup and the PTZ channel.
  if (parentWidget()) {
    QPoint player(m_nID, m_nSubID + 1);
    QVMessage(UM_PLAYER_SELECTED, WPARAM(m_nOrder), AsLParam(&player));
  }
  m_bHold = 1;
  m_NameTagTimer.start();
}

void QV_cPlayer::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  m_bHold = 0;
  m_NameTagTimer.stop();
  QVMessage(UM_HIDE_NAME_TAG, 0, 0);
}

void QV_cPlayer::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) ShowReturn();
}

// GetChID maps the id and sub id to the DVR's channel; without a DVR the sub id is used. Both are
// 0-based, hence the +1.
int QV_cPlayer::ChannelNumber() const { return (m_pInfo ? m_pInfo->GetChID(m_nID, m_nSubID) : m_nSubID) + 1; }

void QV_cPlayer::ShowNameTag() {
  // Names are filled in one pass, so a "%" in a name stays as it is.
  const auto fill = [](const char* format, const QString& text, const QString& number = {}) {
    QString filled = QV_cMultiLanguage::GetTrans(format).replace("%s", "%1").replace("%d", "%2");
    return number.isNull() ? filled.arg(text) : filled.arg(text, number);
  };
  QString lines[3];
  // Without a bound DVR the group and DVR lines stay empty, while the status line is always
  // filled.
  if (m_pInfo) {
    lines[0] = fill("Group : %s", m_pInfo->m_strGroup);
    lines[1] = fill("DVR : %s (CH : %d)", m_pInfo->m_strName, QString::number(ChannelNumber()));
  }
  lines[2] = QV_cMultiLanguage::GetTrans(m_nID >= kPlaybackId ? "Status : PlayBack" : "Status : Live");
  QVMessage(UM_SHOW_NAME_TAG, AsWParam(lines), 0);
}

// ---- messages ---------------------------------------------------------------------------

LRESULT QV_cPlayer::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case UM_OPEN_CELL:
      // A double-click on this player's grid cell brings it back from floating or maximised.
      if (int(wParam) == m_nOrder && m_nStatus != 0) ReturnToCell();
      break;
    case UM_SHOW_DVR_WINDOWS: OnShowDvrWindows(wParam, lParam); break;
    case UM_PLAYER_SEARCH_DATA: OnSearchData(wParam, lParam); break;
    case UM_SEARCH_REPLY:
      // A search reply is unwrapped to its raw bytes and then handled as player data.
      if (const auto* reply = FromParam<const QV_sSearchReply>(lParam)) OnSearchData(wParam, AsLParam(reply->bytes));
      break;
    default: break;
  }
  return 0;
}

void QV_cPlayer::OnShowDvrWindows(WPARAM w, LPARAM l) {
  if (int(w) != m_nID || m_nStatus != 0) return;
  // An lParam of 0 hides the player. Otherwise, and only while it is in its cell, it takes the
  // geometry its map element computes in the parent and goes under its siblings.
  if (l == 0) return hide();
  if (!m_pMap || !parentWidget()) return;
  setGeometry(m_pMap->GetPos(parentWidget()->rect()));
  lower();
  show();
  m_pMap->ReleaseCapture();
}

void QV_cPlayer::OnSearchData(WPARAM w, LPARAM l) {
  // Only the player whose id matches handles the data, and only with sub id 0, a data sink, a
  // pasor and non-null data.
  if (!m_pPasor || !m_pfnCallback || w == kNoPlayer || int(w) != m_nID || m_nSubID != 0 || l == 0) return;
  // The status text is posted once per binding; SetInfo resets the flag.
  if (m_bFirstData) {
    m_bFirstData = 0;
    QString name = m_pInfo ? m_pInfo->m_strName : QString();
    QString text = QV_cMultiLanguage::GetTrans(m_nID < kPlaybackId ? "Start live data" : "Start search data");
    QVMessage(UM_STATUS_TEXT, AsWParam(&name), AsLParam(&text));
  }
  // Live data goes straight to the sink.
  if (m_nID < kPlaybackId) return m_pfnCallback(AsWParam(m_pPasor), l);

  // Playback replies are used only once the search connection's status reaches 12.
  if (!m_pInfo || m_pInfo->GetStatus() < kSearchUp) return;
  const auto* bytes = FromParam<const std::uint8_t>(l);
  // The header is read from the first kReplyHeaderSize bytes. An unparsable header or an empty
  // payload ends the handling here.
  const auto header = dvrproto::ParseReplyHeader(std::span(bytes, dvrproto::kReplyHeaderSize));
  if (!header || header->payloadLength == 0) return;
  // A channel table goes to the sink with pasor 0 and the search count; any other block goes to
  // the sink with the pasor.
  if (header->IsChannelTable()) {
    QV_sChannelTableData table{m_nSearchCount, l};
    m_pfnCallback(0, AsLParam(&table));
  } else {
    m_pfnCallback(AsWParam(m_pPasor), l);
  }
  // The block of the highest channel closes the second.
  if (header->code == m_pInfo->GetMaxChID() + dvrproto::kCodeFirstBlock) {
    m_NextTimer.start();  // the second is complete: the next one follows
    return;
  }
  // Otherwise the channel of this block, taken from its code, selects the next enabled channel to
  // ask for. A negative result asks for nothing.
  const int next = m_pInfo->GetNextChID(header->code - dvrproto::kCodeChannelTable);
  if (next >= 0) m_pInfo->SendData(kSearchConnection, QString::fromStdString(dvrproto::PlaybackBlockCommand(next)));
}

// ---- painting and size ------------------------------------------------------------------

void QV_cPlayer::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // With opaque painting set, the whole rect must be filled every time.
  painter.fillRect(rect(), Qt::black);
}

void QV_cPlayer::resizeEvent(QResizeEvent*) {
  QSize size = this->size();
  // The control learns the new size here and the new position in moveEvent. While floating, the
  // position is also kept for the next float.
  SendTo(m_pControl, UM_VIEW_RESIZED, 0, AsLParam(&size));
}

void QV_cPlayer::moveEvent(QMoveEvent*) {
  if (m_nStatus == 1) m_ptFloat = pos();
  SendTo(m_pControl, UM_PLAYER_MOVED, WPARAM(x()), LPARAM(y()));
}
