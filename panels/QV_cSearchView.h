#pragma once
// The "Search" page of the side panel: finds the recordings of the selected
// site by date, hour and minute and plays them back. The operator picks a
// date in the drop-down calendar; the DVR answers with an hour map of that
// day (and the days of its month, shown bold); a click on the hour bar asks
// for that hour's minute map; a click on the minute bar chooses the start.
// Play and Stop drive the site's playback; after a stop both maps are asked
// for again. The maps, the chosen hour and minute and the day mask live in
// the site, so switching sites and back shows the earlier state. A time
// that an event's playback stored in a site brings its date into the date
// field when the page shows that site, and the bars follow that day.
//
// A query answer (UM_SEARCH_REPLY) names the site whose search connection
// received it and is stored only there; only the selected site's answers
// change what the page shows. The Live page carries buttons with the same
// numbers: play, stop and the audio request act only while this page is
// visible.
//
// User-interface thread only; a site the site database frees is dropped first.
#include <QDate>
#include <QLineEdit>
#include <QPoint>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "QV_cDrawObject.h"
#include "QV_cRegedit.h"

class QCheckBox;
class QV_c16Panel;
class QV_cButton;
class QV_cCalender;
class QV_cUpdateData;
class QV_cUserInfo;
struct QV_sSearchReply;

class QV_cSearchView : public QWidget, public QV_cRegedit, public QV_cDrawObject {
 public:
  static constexpr int kBlinkMs = 500;

  explicit QV_cSearchView(QV_cUpdateData* data, QWidget* parent = nullptr);
  ~QV_cSearchView() override;

  // Asks the DVR for the hour map of the chosen date or, with an hour
  // chosen, for that hour's minute map (the panel calls it when the Search
  // tab is chosen).
  void SendSearchQuery();
  QV_cUserInfo* GetDvr() const { return m_pDvr; }
  QV_cCalender* GetCalendar() const { return m_pCalendar; }

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void OnInitDialog();
  void SetDvr(QV_cUserInfo* site);
  void Refresh();
  // Bold days only while the calendar shows the month the site's mask belongs to.
  void ShowDayMask();
  // Writes the site's query line (under its lock).
  static void SetQuery(QV_cUserInfo& site, const std::string& line);
  // A day query is about to go out: the day mask now belongs to that month.
  static void StartDayMask(QV_cUserInfo& site, const QDate& date);
  void OnDateChange();
  void OnSearchReply(const QV_sSearchReply* reply);
  // Asks for the hour map of date; when it arrives, for the minutes of hour
  // (none when hour < 0). Both maps are cleared meanwhile.
  void AskForMaps(QV_cUserInfo& site, const QDate& date, int hour);
  void RequeryMinutes(QV_cUserInfo& site);
  // The date an event's playback stored in the shown site, into the date field.
  void ShowStoredPlayDate();
  void OnPlay();
  void OnStop();
  void OnPlaybackFailed(QV_cUserInfo* site);
  void OnDropDown();
  void OnBarClick(QPoint p);
  void OnHover(QPoint p);
  void OnBlink();
  bool BarsActive() const;
  void DrawBars(QPainter& painter);

  QV_cUpdateData* m_pUpdateData;
  QV_cUserInfo* m_pDvr = nullptr;
  QV_cButton* m_pBtnPlay = nullptr;
  QV_cButton* m_pBtnStop = nullptr;
  QV_cButton* m_pBtnVolDown = nullptr;
  QV_cButton* m_pBtnVolUp = nullptr;
  int m_nHoverHour = -1;
  int m_nHoverMinute = -1;
  int m_bBlink = 1;
  int m_bHourHover = 0;
  int m_bMinuteHover = 0;
  QV_c16Panel* m_pChannelPanel = nullptr;
  QV_cButton* m_pBtnAudio = nullptr;
  QCheckBox* m_pCheckSave = nullptr;
  // The site whose minutes are asked for again when its hour map arrives
  // (after a stop, or a stored time), and the date and hour they belong to.
  QV_cUserInfo* m_pRequerySite = nullptr;
  QDate m_requeryDate;
  int m_nRequeryHour = -1;
  QV_cCalender* m_pCalendar = nullptr;
  QLineEdit m_editDate;
  QPushButton m_btnDropDown;
  QTimer m_blinkTimer;
};
