#pragma once
// The site database object and the process-wide state of the program: the
// window list and broadcast (the bus), the shut-down flag, the recording folder
// and the status pictures; the site database (db/db.mdb) with its groups, DVR
// sites, operator accounts, log-on state and event log. One QV_cUserDB exists
// while the program runs; the static members live as long as the store library.
#include <QImage>
#include <QPoint>
#include <QString>
#include <atomic>
#include <chrono>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "QV_cMapElement.h"
#include "cancel_token.h"
#include "message_window.h"
#include "qv_types.h"
#include "sql_database.h"

class BackgroundJob;
class QComboBox;
class QLineEdit;
class QWidget;
class QV_cUserInfo;
struct QV_SDVR_REPORT;

// One operator account (table Account). strPwd is never filled from the
// table: stored passwords are hashes and are not handed out.
struct QV_sLogInfo {
  QString nPermision;
  QString strName;
  QString strId;
  QString strPwd;
  QString strTel;
  QString strDescription;
};

// Outcome of an operator's log-on attempt.
enum class QV_eLogOn {
  Ok,             // logged on
  NoDatabase,     // the site database is not open
  NoAccounts,     // the table is empty: the first log-on creates the administrator
  UnknownId,      // empty ID or no such account
  WrongPassword,  // empty or wrong password
  NoRights,       // right password, but the account's permission gives no rights
};

// One row of the event log as the event list shows it: time text of ViewTime,
// strName, motion, vloss, alarm, sensor, record, time text of pbTime, str_nID.
using QV_sEventRow = std::vector<QString>;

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
  static void ClearWindowList();
  // Windows on the list, empty slots not counted (for diagnostics and tests).
  static int RegisteredCount();
  // The listed windows in join order, empty slots left out (the same use).
  static std::vector<MessageWindow*> RegisteredWindows();

  // ---- program folder, recording folder, status pictures ------------------

  static QString GetCurrPath();
  // The recording folder: the one CFG/SaveFilePath.ini names, read once;
  // the program folder's Save/ when it names none, or one that does not fit
  // (the operator is told). Any thread.
  static QString GetSaveFilePath();
  static void SetSaveFilePath(const QString& path);
  // Longest save folder, in characters, that the user pop-up takes and the
  // settings file may name.
  static constexpr int kMaxSaveFilePathLength = 245;
  // Whether path fits that length and each of its names the system's limit.
  static bool FitsSaveFilePath(const QString& path);
  // Status picture: type 0 motion, 1 video loss, 2 alarm input, 3 sensor,
  // 4 recording; the "on" picture when on is not 0. Null for another type.
  static const QImage* GetQVBitmap(int type, int on);
  static void cs_EnterConnect() { m_csConnect.lock(); }
  static void cs_LeaveConnect() { m_csConnect.unlock(); }
  static void cs_EnterCamera() { m_csCamera.lock(); }
  static void cs_LeaveCamera() { m_csCamera.unlock(); }

  // The shut-down flag: 1 once CloseProgram ran.
  static inline std::atomic<int> m_bClose{0};

  // ---- operator notices ------------------------------------------------------

  // The store never shows a window itself. Texts the operator must see are
  // handed to the notice hook on the user-interface thread (default: the
  // program's log); questions go to the confirm hook, which answers on the
  // user-interface thread (default: an OK/Cancel message box; from a worker
  // the answer is always no).
  using NoticeHook = std::function<void(const QString& text)>;
  using ConfirmHook = std::function<bool(const QString& title, const QString& text)>;
  static void SetNoticeHook(NoticeHook hook);
  static void SetConfirmHook(ConfirmHook hook);
  // Posts text to the notice hook; returns at once.
  static void ShowNotice(const QString& text);
  static bool AskConfirm(const QString& title, const QString& text);

  // ---- the main window -----------------------------------------------------------
  // The main frame names itself here once it exists (null when it goes).
  // SendToMainWnd runs msg in it on the user-interface thread and returns its
  // answer; 0 while no main window is set or when token ends the wait.
  static void SetMainWnd(MessageWindow* wnd);
  static LRESULT SendToMainWnd(UINT msg, WPARAM wParam, LPARAM lParam, const CancelToken* token = nullptr);
  // Queues msg for the main frame (dropped when it is gone by then).
  static void PostToMainWnd(UINT msg, WPARAM wParam, LPARAM lParam);
  // The main frame as a widget (null while none is set, or when it is not a
  // widget): the parent of the operator's message boxes, since it outlives
  // every window a message may close. User-interface thread only.
  static QWidget* GetMainWidget();

  // ---- site database ----------------------------------------------------------

  // Registers wnd on the bus, opens db/db.mdb of the program folder (never
  // creating it) and loads the groups and sites. A file that is missing,
  // empty, damaged or without the site tables leaves the object not ready
  // with empty lists and no connection, the file untouched, and the operator
  // told its path and what is wrong with it.
  void InitDB(MessageWindow* wnd);
  bool IsReady() const { return !m_bNotReady; }
  // Why the last InitDB could not open the database (kind None when it did).
  const SqlOpenFailure& OpenFailure() const { return m_openFailure; }
  // Ends every site's connections and frees the sites. The object that ran
  // InitDB last owns the process-wide lists: only its Destroy clears the
  // window list and the groups, and only its end closes the shared
  // connection. Also done by the destructor when not yet done.
  void Destroy();
  // Run one data-changing statement (values bound). NoReplyQuery needs this
  // object ready; NoReplyQuery_c the open connection. False when nothing ran
  // or the database refused the statement.
  bool NoReplyQuery(const std::string& sql, const std::vector<SqlValue>& params = {});
  static bool NoReplyQuery_c(const std::string& sql, const std::vector<SqlValue>& params = {});
  // The open connection of the one database object; null while none is open.
  static std::shared_ptr<SqlDatabase> GetConnection();

  // ---- sites and groups: lookups -------------------------------------------------

  static constexpr int kMaxSites = 127;  // sites loaded and kept; ids are 0..127

  QV_cUserInfo* GetInfo(const QString& key) const;  // key compared ignoring case
  QV_cUserInfo* GetInfo(int g, int n) const;        // n-th site of group g
  QV_cUserInfo* GetInfo(int id) const;              // by site id
  QV_cUserInfo* GetInfo_s(int i) const;             // by list position
  // Whether site is one of the address book's sites. Compares addresses
  // only, so a pointer to a site deleted since may be asked about (a posted
  // message carries one): it is never read.
  bool IsListed(const QV_cUserInfo* site) const;
  // Every site in list order, shared: what a worker walks, so a site deleted
  // meanwhile stays valid until the worker lets it go (any thread). The
  // plain pointers of the lookups above are for the user-interface thread,
  // where sites are deleted.
  std::vector<std::shared_ptr<QV_cUserInfo>> GetSites() const;
  // The site of the address book whose key is key (ignoring case), with its
  // group index *g and position *n in the group, the {group, DVR} of the
  // tree and the menus; null (g, n unchanged) when there is none. For
  // windows that hold map elements, which name their site by key. UI thread.
  static QV_cUserInfo* FindSite(const QString& key, int* g, int* n);
  int GetUserCount() const;
  static int GetGroupCount();
  int GetGroupCount(int g) const;
  int GetGroupCount_Con(int g) const;  // sites of group g whose status is above 1
  // Name of group g; empty for an index out of range.
  QString GetGroupName(int g) const { return GetGroupName_s(g); }
  static QString GetGroupName_s(int g);
  // Memory only.
  static void SetGroupName(int g, const QString* name);
  int GetInfoStatus(int g, int n) const;  // 0 when there is no such site
  int GetInfoCount(int g, int n) const;   // site-tree picture of the site
  int GetInsertNumber(int g) const;       // list position of a new site of group g
  static QString GetIdentID();            // a new, unique key
  static QString GetDvrKind(const QString& model);
  static QString GetDvrKind_s(const QString& code);
  // The UserInfo row of key: group, address, command port, user ID, password,
  // kind code, automatic connection (out[0..6]); out unchanged when none.
  static void GetDvrInfo(const QString& key, QString* out);
  // Fills the DVR choice boxes: "ALL", then up to 127 DVR names.
  void GetDvrInfo(QComboBox* box, QComboBox* box2);

  // ---- sites and groups: changes (administrator only) ---------------------------
  // Each returns true when it changed the address book; a refusal is told
  // through the notice hook.

  static bool CreateGroup(const QString& name, const QString& path);
  bool DeleteGroup(int i);  // group i + 1, with its sites, after confirmation
  // Renames a group in the tables Group, UserInfo and MapInfo and in memory.
  bool ChangeUserInfo(const QString* oldName, const QString* newName);
  // record: map path, group name, DVR name, address, command port, user ID,
  // password, group index, model name, automatic connection (ten strings).
  bool InsertDvr(const QString* record);
  bool DeleteDvr(int g, int n);  // after confirmation
  // record: name, address, command port, user ID, password, model name,
  // automatic connection (seven strings). The site with exactly that key is
  // disconnected before it takes the new values; false when no row has the key.
  bool SetDvrInfo(const QString& key, const QString* record);
  // choice: {x = 0 live / 1 playback, y = channel}.
  void SetSelectEcho(QV_cUserInfo* site, const QPoint* choice);
  void CloseLive(MessageWindow* wnd, int i);

  // ---- shared selection --------------------------------------------------------
  static int GetArrValue(int k);
  static int GetArrCount();
  static void SetArrAdd(int value);
  static void SetArrRemoveAt(int k);
  static void SetArrRemoveAll();
  static int GetChoiceSel() { return s_nSel; }
  static void SetChoiceSel(int sel) { s_nSel = sel; }

  // ---- accounts and log-on state ---------------------------------------------------

  // Longest account ID and password, counted after trimming, that the log-on
  // dialog, the user pop-up and the account manager take; the account
  // functions below refuse longer ones, so no account is made that cannot log on.
  static constexpr int kMaxAccountIdLength = 20;
  static constexpr int kMaxPasswordLength = 20;

  // 0 administrator (stored "0" or "1"), 2 user ("2"), 3 nobody / no rights.
  static int GetPermision();
  static int PermisionLevel(const QString& text);
  // row: ID, (unused), permission text, ... A permission that gives no rights
  // leaves the program logged off.
  static void SetLogOn(const QString* row);
  static void SetLogOff();
  static QString GetgUser();
  // The account of id: out[0] ID as stored, out[1] always empty (passwords are
  // not handed out), out[2] permission text ("3" for none), out[3] description;
  // four empty strings when there is no such account; unchanged without a database.
  static void GetLogInfo(QString* out, const QString& id);
  static void GetLogInfo(QString* out);
  // Every account ordered by permission (passwords left empty). False without a database.
  static bool GetAllLogInfo(std::vector<QV_sLogInfo>* rows);
  // Checks an ID and password (both trimmed) and logs on when they match;
  // of accounts whose IDs differ only in letter case, the one spelled as
  // typed counts, else the oldest.
  static QV_eLogOn LogOn(const QString& id, const QString& password);
  static bool HasAccounts();
  // How long a change the operator waits for on the user-interface thread
  // waits for another program's lock on the database before it gives up.
  static constexpr std::chrono::milliseconds kOperatorBusyWait{250};
  // Only while the table is empty: creates the first administrator and logs on.
  // When the database would not store it (read-only, held by another
  // program, its own reason), whyNotStored gets the cause for the operator;
  // it stays empty when another account exists by now.
  static bool CreateFirstAdministrator(const QString& id, const QString& password, QString* whyNotStored = nullptr);
  // The logged-on user's own password (empty keeps it) and description, on
  // that account's row alone (as the account manager's changes, below);
  // false when no row changed.
  static bool UpdateAccount(const QString& password, const QString& description);
  // The account manager (administrator only). An empty password keeps the
  // stored one. Refused with a notice: an ID another account has (ignoring
  // case), changing or deleting the account listed first, renaming one's own
  // account, changing one's own level or deleting one's own account, and any
  // change that leaves no account with all rights. A change or deletion
  // touches one row: the account of that ID, its exact spelling first.
  static bool AddAccount(const QString& id, const QString& password, const QString& permission);
  static bool ChangeAccount(const QString& oldId, const QString& newId, const QString& password,
                            const QString& permission);
  static bool DeleteAccount(const QString& id);

  // The same five for the operator's windows, which must not freeze: the
  // Argon2id hash or check runs on job's worker (here when job is null) and
  // done runs on the user-interface thread with the outcome, after the
  // database was written or the operator logged on there. What needs no
  // hashing is answered before the call returns. Once job is dropped the
  // outcome is dropped with it: nobody is logged on, nothing is stored.
  static void LogOn(BackgroundJob* job, const QString& id, const QString& password,
                    std::function<void(QV_eLogOn)> done);
  static void CreateFirstAdministrator(BackgroundJob* job, const QString& id, const QString& password,
                                       std::function<void(bool created, const QString& whyNotStored)> done);
  static void UpdateAccount(BackgroundJob* job, const QString& password, const QString& description,
                            std::function<void(bool stored)> done);
  static void AddAccount(BackgroundJob* job, const QString& id, const QString& password, const QString& permission,
                         std::function<void(bool stored)> done);
  static void ChangeAccount(BackgroundJob* job, const QString& oldId, const QString& newId, const QString& password,
                            const QString& permission, std::function<void(bool stored)> done);
  // Selects the whole text of edit and gives it the focus.
  static void ErrorEdit(QLineEdit* edit);

  // ---- event log ------------------------------------------------------------------

  // A report arrived on site's report connection (report thread). When its
  // masks differ from the last ones: broadcast UM_REPORT_CHANGED with the
  // previous masks, keep the new masks, write one row.
  void OnReceiveReport(QV_cUserInfo* site, const QV_SDVR_REPORT* record, const CancelToken* token = nullptr);
  // Rows of "SELECT <the nine columns> FROM Eventlog " + tail, in the order
  // returned; tail holds the conditions, order and limit, values bound.
  // The event list inserts each row at its top, so the last ends up first.
  static std::vector<QV_sEventRow> GetEventLog(const std::string& tail, const std::vector<SqlValue>& params = {});
  // The next event other than {*key, *time} whose motion, video-loss or
  // alarm-output mask is set: 1 and *key, *time, *flags updated; 0 when none.
  static int GetEventLog_s(const std::string& tail, const std::vector<SqlValue>& params, QString* key,
                           std::time_t* time, int* flags);
  // "%02d:%02d:%02d %02d.%02d.%04d" of t in local time.
  static QString EventTimeText(std::time_t t);

  // ---- site map store ----------------------------------------------------------------
  // The map rows (MapInfo) and the elements of the map last loaded. A map is
  // named by (site, g): (null, 0) the top map with one element per group
  // 1..count-1 in group order, (null, g) the map of group g with one element
  // per DVR of the group in the group's order, (site, any g) the map of that
  // DVR with its 36 sensors, control outputs and cameras. Changes need the
  // rights the menus ask for: the top map's background a logged-on user,
  // everything else an administrator. UI thread only.

  using QV_cMapElementArray = std::vector<std::unique_ptr<QV_cMapElement>>;
  static constexpr const char* kNoMapPath = "Insert New Path";  // no background chosen
  static constexpr const char* kMapDbError = "DB_ERROR";        // no such row or no database
  static constexpr int kSiteMapElements = 36;                   // 16 sensors, 4 outputs, 16 cameras

  // The background path of the row nid, or of group g's element (g > 0) or
  // the top map (g = 0). False when refused or no row changed.
  static bool SetBGImgPath(const QString& nid, const QString& path);
  static bool SetBGImgPath(int g, const QString& path);
  // The background path ("Insert New Path" when unset) and, when name is not
  // null, the row's name; "DB_ERROR" and name unchanged when there is no row.
  static QString GetBGImgPath(const QString& nid, QString* name);
  static QString GetBGImgPath(int g, QString* name);
  // The key under which a map's elements hang: the site's own key, or the
  // key of group g's element ("DB_ERROR" when it has none).
  static QString GetParentID(const QV_cUserInfo* site, int g);
  // Makes the rows a listed group or DVR needs for its map and its
  // configuration and lacks: group g's element and, with site (whose own
  // group then counts), the site's element under it, hung there again when
  // it hangs elsewhere. Administrator only. True when they exist
  // afterwards; else why (when given) gets what stood in the way, for the operator.
  static bool RepairElementsOf(const QV_cUserInfo* site, int g, QString* why = nullptr);
  // Stores element as a new row. False when refused or not stored.
  bool CreateMapInfo(const QV_cMapElement* element);
  // Writes the element's position and angle to its row (the elements' writer).
  static void UpdateMapInfo(QV_cMapElement* element);
  // Deletes every row of the map (site, g) and returns its parent key;
  // "DB_ERROR" when nothing was deleted.
  QString DeleteErrorElements(const QV_cUserInfo* site, int g);
  // Adds the map's rows to the element array, which GetMapInfo empties first.
  void GetMapElements(const QV_cUserInfo* site, int g);
  // Repairs the loaded map: a DVR map without exactly 36 elements is made
  // afresh; the top map gets an element for every group and loses elements
  // of no group, keeping the others as they are; a group map gets the
  // elements of its DVRs that lack one. A DVR's and a group's map also make
  // the element of the DVR and of the group (RepairElementsOf). Without the
  // rights or the database the repaired DVR and top maps are shown but not
  // stored, and a group map shows the elements there are.
  void SetMapElements(const QV_cUserInfo* site, int g);
  // Frees the previous map's elements and loads and repairs map (site, g).
  void GetMapInfo(const QV_cUserInfo* site, int g);
  void DeleteMapElements();
  // After a group was renamed in the tables: renames the loaded elements.
  void ChangeMapInfo(const QString* oldName, const QString* newName);
  // The element array; its address stays valid as long as this object.
  QV_cMapElementArray* GetMapPtr() { return &m_arrMapElement; }

 protected:
  int ConnectDB();
  int GetGroup();
  int GetUser(QV_cUserDB* owner);
  // Forgets a database whose groups or sites could not be read: no
  // connection, no groups.
  void CloseUnloadable();
  int CreateUserID() const;  // lowest id in 0..127 that no site has; -1 when none is free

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

  // Whether the logged-on operator has level maxLevel or better; tells the
  // operator when not.
  static bool CheckPermision(int maxLevel);
  static bool IsGroupNameTaken(const QString& name, int except);
  // Removes the sites from the list and frees them; their connections have
  // ended (DisConnect(0)) before.
  void FreeSites(const std::vector<QV_cUserInfo*>& sites);
  std::vector<QV_cUserInfo*> SitesOfGroup(const QString& name) const;

  std::atomic<int> m_bNotReady{1};  // read by the report threads
  std::shared_ptr<SqlDatabase> m_pConnection;
  SqlOpenFailure m_openFailure;
  std::vector<std::shared_ptr<QV_cUserInfo>> m_arrUser;  // list order; edited on the UI thread
  mutable std::mutex m_csUser;  // guards m_arrUser for readers on other threads
  int m_bDestroyed = 0;

  // Whether this object ran InitDB last (it owns pCon and the lists).
  bool OwnsSharedState() const;

  static std::mutex s_csCon;
  static std::shared_ptr<SqlDatabase> pCon;
  static const QV_cUserDB* s_pOwner;  // guarded by s_csCon
  static std::mutex s_csGroup;
  static std::vector<QString> m_arrGroup;
  static std::vector<int> m_arrSelect;
  static inline std::atomic<int> s_nSel{-1};
  static std::mutex s_csLogOn;
  static QString g_UserID;
  static QString g_UserPermision;

  // ---- site map store data ----
  struct TopMapPlan;
  TopMapPlan PlanTopMap();
  void RepairTopMap();
  void RepairSiteMap(const QV_cUserInfo* site);
  void RepairGroupMap(int g);
  // Renames the loaded element whose key is key (exact), after its row was.
  void RenameMapElement(const QString& key, const QString& name);

  QV_cMapElementArray m_arrMapElement;  // the map last loaded; UI thread only
};
