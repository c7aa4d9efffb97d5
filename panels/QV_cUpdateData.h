#pragma once
// The data facade: a window that is never shown, owns the one site database
// object of the process and is the panels' door to the address book. It
// joins the bus first (the site database's InitDB puts it in the first slot),
// so its handlers run before every other window's: the audio-channel choice
// has set the site's flags before the audio window reads them.
//
// Every handler runs on the user-interface thread and checks the operator's
// rights where it runs: changing groups and DVRs needs an administrator,
// connecting needs somebody logged on; disconnecting is always allowed.
// The keep-alive and the reconnection reach the sites through SiteRoster.
#include <QString>
#include <QWidget>
#include <memory>

#include "QV_cUserDB.h"
#include "message_window.h"
#include "site_roster.h"

class QComboBox;
class QV_cUserInfo;

class QV_cUpdateData : public QWidget, public MessageWindow, public SiteRoster {
 public:
  explicit QV_cUpdateData(QWidget* parent = nullptr);
  ~QV_cUpdateData() override;

  // Releases the site database (every site disconnected and freed, the bus
  // list cleared); later broadcasts reach nobody. Also done by the destructor.
  bool DestroyWindow();
  // Appends the main frame to the bus.
  void SetMainFrame(MessageWindow* wnd);
  // From now on nothing is broadcast (the main frame calls it as it closes).
  void CloseProgram();
  void SetLogOff();

  // ---- address-book lookups ---------------------------------------------------
  // 0 while nobody is logged on, else the number of DVRs.
  int GetUserCount() const;
  int GetGroupCount() const;
  int GetGroupCount(int group) const;
  QString GetGroupName(int group) const;
  QV_cUserInfo* GetInfo(int group, int n) const;
  QV_cUserInfo* GetInfo(int id) const;
  QV_cUserInfo* GetInfo(const QString& code) const;  // identity code, case ignored
  // The DVR at list position i (null when none).
  QV_cUserInfo* GetInfo_s(int i) const;
  // {group, position in the group} of site; false when it is not listed.
  bool FindItem(const QV_cUserInfo* site, int* group, int* n) const;
  // The DVRs of each group in their order (user-interface thread).
  std::vector<std::vector<std::shared_ptr<QV_cUserInfo>>> SitesByGroup() const;
  QString GetCurrPath() const;
  QString GetSaveFilePath() const;
  void GetDvrInfo(QComboBox* a, QComboBox* b);
  void CloseLive(MessageWindow* wnd, int ch);
  QV_cUserDB* GetUserDB() const { return m_pUserDB.get(); }

  // ---- the main frame's queries ------------------------------------------------
  LRESULT GetInfoStatus(WPARAM group, LPARAM n);         // UM_QUERY_DVR_STATUS
  LRESULT GetInfoCount(WPARAM, LPARAM pair);             // UM_QUERY_DVR_ICON: pair -> int[2]
  LRESULT GetGroupCount(WPARAM name, LPARAM group);      // UM_QUERY_GROUP_ONLINE: name -> QString

  // ---- playback, by identity code ---------------------------------------------
  // Plays the DVR's recordings from time ("HH:MM:SS DD.MM.YYYY", seconds
  // ignored) with the playback channels of mask; a malformed time does
  // nothing. Without a search connection the playback starts once it is up.
  void PlaySearch(const QString& code, const QString& time, int mask);
  // The same with every channel; without a search connection the playback
  // starts once it is up, with one only the time and channels are stored.
  void PlaySearch(const QString& code, const QString& time);
  // 1 when the DVR (exact code) is connected and plays nothing back.
  int GetShowMenu(const QString& code) const;
  // The first DVR at status 4 or 14 one of whose live windows is wnd.
  QV_cUserInfo* GetFocusPlayer(const MessageWindow* wnd) const;
  // List position of the first DVR whose id is id or id - 128; 0 when none.
  int GetRealDvr(int id) const;

  // ---- group and DVR requests ------------------------------------------------------
  void CreateGroup();
  void CreateDvr(int group);
  void DeleteGroup(int group);  // group counted after the location group
  void SetTest(UINT tag);

  // ---- SiteRoster (the keep-alive and the reconnection end before this object) -----------
  bool IsLoggedOn() const override;
  std::vector<std::shared_ptr<QV_cUserInfo>> Sites() const override;
  std::vector<std::shared_ptr<QV_cUserInfo>> SitesInTreeOrder() const override;
  bool IsListed(const QV_cUserInfo* site) const override;

  LRESULT OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  LRESULT OnGetMapInfo(WPARAM wParam, LPARAM lParam);
  LRESULT OnMenuMessage(WPARAM id, LPARAM pair);
  LRESULT OnChangeGroupName(WPARAM oldName, LPARAM newName);
  LRESULT OnChangeUserInfo(WPARAM, LPARAM code);
  LRESULT OnChangeUserInfo_02(WPARAM code, LPARAM fields);
  LRESULT OnCreateDvr(WPARAM fields, LPARAM);
  LRESULT OnSelectEcho(WPARAM site, LPARAM choice);
  // Starts a playback by the rules of both PlaySearch forms; mask < 0 means
  // every channel and no start of its own.
  void StartPlayback(const QString& code, const QString& time, int mask);

  std::unique_ptr<QV_cUserDB> m_pUserDB;
};
