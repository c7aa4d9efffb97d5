// The site maps: the tree of MapInfo rows (top map, group elements, DVR
// elements, the 36 children of a DVR's map), their backgrounds, loading one
// map's elements and repairing a map whose rows are missing or wrong.
#include <QtGlobal>
#include <algorithm>
#include <atomic>
#include <optional>

#include "QV_cMultiLanguage.h"
#include "QV_cUserDB.h"
#include "QV_cUserInfo.h"
#include "db_failure_text.h"
#include "db_statement.h"
#include "site_text.h"
#include "store_tr.h"

namespace {

const char* const kGroupParent = "-1";  // str_pID of a group element
const char* const kRootParent = "Root";  // str_pID of the top map's row
const char* const kColumns = "str_nID, strGName, strOName, str_pID, strX, strY, strAngle, strImgPath";

// Told once per loaded map: a refused drag would otherwise tell it on every move.
std::atomic<bool> s_bEditRefusalTold{false};

// Moving or turning an element writes its row from now on.
[[maybe_unused]] const bool s_bWriterInstalled = [] {
  QV_cMapElement::SetMapInfoWriter(&QV_cUserDB::UpdateMapInfo);
  return true;
}();

QString Fraction(float v) { return QString::asprintf("%0.5f", double(v)); }

// A row of kColumns, in table order.
std::unique_ptr<QV_cMapElement> ElementFromRow(const SqlRow& row, std::size_t first = 0) {
  auto e = std::make_unique<QV_cMapElement>();
  e->str_nID = row[first + 0];
  e->strGName = row[first + 1];
  e->strOName = row[first + 2];
  e->str_pID = row[first + 3];
  e->SetPos(row[first + 4], row[first + 5]);
  e->strAngle = row[first + 6];
  e->strImgPath = row[first + 7];
  return e;
}

std::unique_ptr<QV_cMapElement> NewElement(const QString& group, const QString& name, const QString& parent,
                                           float x, float y) {
  auto e = std::make_unique<QV_cMapElement>();
  e->str_nID = QV_cUserDB::GetIdentID();  // waits for a new tick: keys made in one run differ
  e->strGName = group;
  e->strOName = name;
  e->str_pID = parent;
  e->strX = Fraction(x);
  e->strY = Fraction(y);
  e->strAngle = "0.";
  e->strImgPath = QV_cUserDB::kNoMapPath;
  return e;
}

void InsertRow(SqlDatabase& db, const QV_cMapElement& e) {
  db.Exec(std::string("INSERT INTO MapInfo (") + kColumns + ") VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
          {e.str_nID, e.strGName, e.strOName, e.str_pID, e.strX, e.strY, e.strAngle, e.strImgPath});
}

// The default DVR map: sensors, control outputs and cameras in name order.
std::vector<std::unique_ptr<QV_cMapElement>> DefaultSiteMap(const QString& group, const QString& parent) {
  std::vector<std::unique_ptr<QV_cMapElement>> elements;
  float x = 0.09f;
  float y = 0.09f;
  for (int i = 0; i < 16; ++i) {
    elements.push_back(NewElement(group, QString::asprintf("1_[%02d]", i + 1), parent, x, y));
    y += 0.055f;
  }
  x += 0.09f;
  y = 0.09f;
  for (int i = 0; i < 4; ++i) {
    elements.push_back(NewElement(group, QString::asprintf("2_[%02d]", i + 1), parent, x, y));
    y += 0.055f;
  }
  y += 0.12f;
  for (int i = 0; i < 16; ++i) {
    elements.push_back(NewElement(group, QString::asprintf("3_[%02d]", i + 1), parent, x, y));
    y += 0.17f;
    if (i % 5 == 0) {
      x += 0.2f;
      y = 0.10f;
    }
  }
  return elements;
}

// Where element number slot goes on a map filled in rows of ten from the top
// left: group elements on the top map (slot 0 = group index 1), and DVR
// elements that a repair makes on a group's map.
void TopMapPlace(int slot, float* x, float* y) {
  *x = 0.1f;
  *y = 0.1f;
  for (int i = 0; i < slot; ++i) {
    *x += 0.089f;
    if (*x > 0.94f) {
      *x = 0.1f;
      *y += 0.1f;
    }
  }
}

// Background path and name of the first row that matches where.
QString ReadBackground(const std::string& where, std::vector<SqlValue> params, QString* name) {
  auto db = QV_cUserDB::GetConnection();
  if (!db) return QV_cUserDB::kMapDbError;
  params.insert(params.begin(), {QString(QV_cUserDB::kNoMapPath), QString(QV_cUserDB::kNoMapPath)});
  try {
    const SqlRows rows = db->Query(
        "SELECT IFNULL(strImgPath, ?), IFNULL(strOName, ?) FROM MapInfo WHERE " + where + " ORDER BY rowid LIMIT 1",
        params);
    if (rows.empty()) return QV_cUserDB::kMapDbError;
    if (name) *name = rows[0][1];
    return rows[0][0];
  } catch (const SqlError& e) {
    qWarning("site map: %s", e.what());
    return QV_cUserDB::kMapDbError;
  }
}

}  // namespace

// The top map as stored: per group 1..n-1 its element row (the first by
// rowid), and the rows of no group or a second row of a group.
struct QV_cUserDB::TopMapPlan {
  struct Stray {
    std::int64_t rowid;
    QString key;
    QString keptKey;  // the group's element that keeps a duplicate's children; empty for no group
  };
  bool known = false;  // the rows were read
  std::vector<QString> groups;               // names of groups 1..n-1
  std::vector<std::optional<SqlRow>> byGroup;  // kColumns per group, when it has an element
  std::vector<Stray> strays;
};

QV_cUserDB::TopMapPlan QV_cUserDB::PlanTopMap() {
  TopMapPlan plan;
  {
    std::lock_guard lock(s_csGroup);
    if (m_arrGroup.size() > 1) plan.groups.assign(m_arrGroup.begin() + 1, m_arrGroup.end());
  }
  plan.byGroup.resize(plan.groups.size());
  if (m_bNotReady) return plan;
  SqlRows rows;
  try {
    rows = m_pConnection->Query(
        std::string("SELECT rowid, ") + kColumns + " FROM MapInfo WHERE str_pID = ? ORDER BY rowid",
        {QString(kGroupParent)});
  } catch (const SqlError& e) {
    qWarning("site map: %s", e.what());
    return plan;
  }
  plan.known = true;
  for (SqlRow& row : rows) {
    const std::int64_t rowid = row[0].toLongLong();
    row.erase(row.begin());
    const QString& name = row[2];
    const auto group = std::find_if(plan.groups.begin(), plan.groups.end(),
                                    [&](const QString& g) { return sitetext::SameGroupName(g, name); });
    if (group == plan.groups.end()) {
      plan.strays.push_back({rowid, row[0], QString()});
      continue;
    }
    auto& slot = plan.byGroup[std::size_t(group - plan.groups.begin())];
    if (slot) {
      plan.strays.push_back({rowid, row[0], (*slot)[0]});
    } else {
      slot = std::move(row);
    }
  }
  return plan;
}

bool QV_cUserDB::SetBGImgPath(const QString& nid, const QString& path) {
  auto db = GetConnection();
  if (!db || !CheckPermision(0)) return false;
  int changed = 0;
  dbstatement::Run("site map", [&] {
    changed = db->Exec("UPDATE MapInfo SET strImgPath = ? WHERE str_nID = ? COLLATE NOCASE", {path, nid});
  });
  return changed > 0;
}

bool QV_cUserDB::SetBGImgPath(int g, const QString& path) {
  auto db = GetConnection();
  if (!db || g < 0 || g >= GetGroupCount()) return false;
  // Map backgrounds, the top map's included, are an administrator's.
  if (!CheckPermision(0)) return false;
  int changed = 0;
  dbstatement::Run("site map", [&] {
    changed = g == 0 ? db->Exec("UPDATE MapInfo SET strImgPath = ? WHERE str_pID = ?", {path, QString(kRootParent)})
                     : db->Exec("UPDATE MapInfo SET strImgPath = ? WHERE str_pID = ? AND strOName = ? COLLATE NOCASE",
                                {path, QString(kGroupParent), GetGroupName_s(g)});
  });
  return changed > 0;
}

QString QV_cUserDB::GetBGImgPath(const QString& nid, QString* name) {
  return ReadBackground("str_nID = ? COLLATE NOCASE", {nid}, name);  // keys match as the sites' do
}

QString QV_cUserDB::GetBGImgPath(int g, QString* name) {
  if (g == 0) return ReadBackground("str_pID = ?", {QString(kRootParent)}, name);
  if (g < 0 || g >= GetGroupCount()) return kMapDbError;
  return ReadBackground("str_pID = ? AND strOName = ? COLLATE NOCASE", {QString(kGroupParent), GetGroupName_s(g)},
                        name);
}

QString QV_cUserDB::GetParentID(const QV_cUserInfo* site, int g) {
  if (site) return site->m_strNID;
  auto db = GetConnection();
  // Group 0 is the top level: it has no element of its own.
  if (!db || g <= 0 || g >= GetGroupCount()) return kMapDbError;
  try {
    const SqlRows rows = db->Query(
        "SELECT str_nID FROM MapInfo WHERE str_pID = ? AND strOName = ? COLLATE NOCASE ORDER BY rowid LIMIT 1",
        {QString(kGroupParent), GetGroupName_s(g)});
    if (rows.empty() || rows[0][0].isEmpty()) return kMapDbError;
    return rows[0][0];
  } catch (const SqlError& e) {
    qWarning("site map: %s", e.what());
    return kMapDbError;
  }
}

bool QV_cUserDB::RepairElementsOf(const QV_cUserInfo* site, int g, QString* why) {
  const auto refuse = [why](const QString& text) {
    if (why) *why = text;
    return false;
  };
  auto db = GetConnection();
  if (!db) return refuse(Tr("The site database is not open."));
  int n = 0;
  if (site && !FindSite(site->m_strNID, &g, &n)) return refuse(Tr("The DVR is no longer in the address book."));
  // The top level has no element of its own, nor a map for DVRs.
  if (g <= 0 || g >= GetGroupCount()) return refuse(Tr("The group is no longer in the address book."));
  const QString group = GetGroupName_s(g);
  try {
    const SqlRows groupRow = db->Query(
        "SELECT str_nID FROM MapInfo WHERE str_pID = ? AND strOName = ? COLLATE NOCASE ORDER BY rowid LIMIT 1",
        {QString(kGroupParent), group});
    QString groupKey = groupRow.empty() ? QString() : groupRow[0][0];
    SqlRows siteRow;
    if (site) {
      siteRow = db->Query("SELECT str_pID FROM MapInfo WHERE str_nID = ? COLLATE NOCASE ORDER BY rowid LIMIT 1",
                          {site->m_strNID});
    }
    const bool siteHung = !site || (!siteRow.empty() && siteRow[0][0] == groupKey);
    if (!groupKey.isEmpty() && siteHung) return true;
    if (GetPermision() != 0) return refuse(Tr("You do not have the rights for this operation."));

    float x = 0;
    float y = 0;
    std::unique_ptr<QV_cMapElement> groupElement;
    if (groupKey.isEmpty()) {
      TopMapPlace(g - 1, &x, &y);
      groupElement = NewElement(group, group, kGroupParent, x, y);
      groupKey = groupElement->str_nID;
    }
    std::unique_ptr<QV_cMapElement> siteElement;
    if (site && siteRow.empty()) {
      TopMapPlace(n, &x, &y);  // rows of ten, by the DVR's place in its group
      siteElement = NewElement(group, site->m_strName, groupKey, x, y);
      siteElement->str_nID = site->m_strNID;
    }
    db->TransactionWaitingAtMost(kOperatorBusyWait, [&] {
      if (groupElement) {
        InsertRow(*db, *groupElement);
        // The group's DVR elements hang under its new element.
        db->Exec(
            "UPDATE MapInfo SET str_pID = ? WHERE str_nID COLLATE NOCASE IN "
            "(SELECT str_nID FROM UserInfo WHERE strGroupName = ? COLLATE NOCASE)",
            {groupKey, group});
      }
      if (siteElement) {
        InsertRow(*db, *siteElement);
      } else if (site) {
        db->Exec("UPDATE MapInfo SET str_pID = ? WHERE str_nID = ? COLLATE NOCASE", {groupKey, site->m_strNID});
      }
    });
  } catch (const SqlError& e) {
    qWarning("site map: %s", e.what());
    return refuse(dbfailure::WriteText(e));
  }
  return true;
}

bool QV_cUserDB::CreateMapInfo(const QV_cMapElement* element) {
  if (!element || m_bNotReady || !CheckPermision(0)) return false;
  return dbstatement::RunInTransaction(*m_pConnection, "site map", [&] { InsertRow(*m_pConnection, *element); });
}

void QV_cUserDB::UpdateMapInfo(QV_cMapElement* element) {
  auto db = GetConnection();
  if (!element || !db) return;
  try {
    if (GetPermision() != 0) {
      // Refused: the element goes back to where its row has it.
      const SqlRows rows =
          db->Query("SELECT strX, strY, strAngle FROM MapInfo WHERE str_nID = ? ORDER BY rowid LIMIT 1",
                    {element->str_nID});
      if (!rows.empty()) {
        element->SetPos(rows[0][0], rows[0][1]);
        element->strAngle = rows[0][2];
      }
      if (!s_bEditRefusalTold.exchange(true)) {
        ShowNotice(QV_cMultiLanguage::GetTrans("You do not have the rights for this operation."));
      }
      return;
    }
    db->Exec("UPDATE MapInfo SET strX = ?, strY = ?, strAngle = ? WHERE str_nID = ?",
             {element->strX, element->strY, element->strAngle, element->str_nID});
  } catch (const SqlError& e) {
    qWarning("site map: %s", e.what());
  }
}

QString QV_cUserDB::DeleteErrorElements(const QV_cUserInfo* site, int g) {
  if (m_bNotReady || !CheckPermision(0)) return kMapDbError;
  const QString parent = site ? site->m_strNID : g == 0 ? QString(kGroupParent) : GetParentID(nullptr, g);
  // A group without an element names no map: rows under "DB_ERROR" belong to others.
  if (parent == kMapDbError || parent.isEmpty()) return kMapDbError;
  if (!NoReplyQuery("DELETE FROM MapInfo WHERE str_pID = ?", {parent})) return kMapDbError;
  return parent;
}

void QV_cUserDB::GetMapElements(const QV_cUserInfo* site, int g) {
  if (m_bNotReady) return;
  if (!site && g == 0) {
    TopMapPlan plan = PlanTopMap();
    for (const auto& slot : plan.byGroup) {
      if (slot) m_arrMapElement.push_back(ElementFromRow(*slot));
    }
    return;
  }
  const QString parent = site ? site->m_strNID : GetParentID(nullptr, g);
  if (parent == kMapDbError || parent.isEmpty()) return;
  SqlRows rows;
  try {
    rows = m_pConnection->Query(
        std::string("SELECT ") + kColumns + " FROM MapInfo WHERE str_pID = ? ORDER BY strOName, rowid", {parent});
  } catch (const SqlError& e) {
    qWarning("site map: %s", e.what());
    return;
  }
  if (site) {
    for (const SqlRow& row : rows) m_arrMapElement.push_back(ElementFromRow(row));
    return;
  }
  // A group map lists the group's DVRs in the group's order, so element n is
  // the group's n-th DVR; a row of no DVR of the group is dropped.
  std::vector<QString> keys;
  for (int j = 0;; ++j) {
    const QV_cUserInfo* member = GetInfo(g, j);
    if (!member) break;
    keys.push_back(member->m_strNID);
  }
  std::vector<std::pair<std::size_t, const SqlRow*>> found;
  for (const SqlRow& row : rows) {
    const auto key = std::find_if(keys.begin(), keys.end(),
                                  [&](const QString& k) { return k.compare(row[0], Qt::CaseInsensitive) == 0; });
    if (key == keys.end()) continue;
    const std::size_t j = std::size_t(key - keys.begin());
    const bool taken = std::any_of(found.begin(), found.end(), [j](const auto& f) { return f.first == j; });
    if (!taken) found.emplace_back(j, &row);
  }
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& f : found) m_arrMapElement.push_back(ElementFromRow(*f.second));
}

void QV_cUserDB::SetMapElements(const QV_cUserInfo* site, int g) {
  if (site) {
    RepairSiteMap(site);
    // The DVR's own element, which its configuration edits, and its group's.
    if (GetPermision() == 0) RepairElementsOf(site, g);
  } else if (g == 0) {
    RepairTopMap();
  } else {
    RepairGroupMap(g);
  }
}

void QV_cUserDB::RepairGroupMap(int g) {
  if (m_bNotReady || GetPermision() != 0) return;  // without the rights it shows the elements there are
  std::vector<const QV_cUserInfo*> members;
  for (int j = 0; const QV_cUserInfo* member = GetInfo(g, j); ++j) members.push_back(member);
  if (!members.empty() && m_arrMapElement.size() == members.size()) return;
  // The group's element too: its map and its configuration need it even while it holds no DVR.
  if (!RepairElementsOf(nullptr, g)) return;
  for (const QV_cUserInfo* member : members) {
    if (!RepairElementsOf(member, g)) break;  // a database that refuses one refuses the rest: no wait for each
  }
  DeleteMapElements();
  GetMapElements(nullptr, g);
}

void QV_cUserDB::RepairSiteMap(const QV_cUserInfo* site) {
  if (m_arrMapElement.size() == std::size_t(kSiteMapElements)) return;
  const QString parent = site->m_strNID;
  auto elements = DefaultSiteMap(site->m_strGroup, parent);
  // Without the rights the defaults are shown but not stored.
  if (!m_bNotReady && !parent.isEmpty() && GetPermision() == 0) {
    dbstatement::RunInTransaction(*m_pConnection, "site map", [&] {
      m_pConnection->Exec("DELETE FROM MapInfo WHERE str_pID = ?", {parent});
      for (const auto& e : elements) InsertRow(*m_pConnection, *e);
    });
  }
  DeleteMapElements();
  for (auto& e : elements) m_arrMapElement.push_back(std::move(e));
}

void QV_cUserDB::RepairTopMap() {
  TopMapPlan plan = PlanTopMap();
  const bool complete =
      std::all_of(plan.byGroup.begin(), plan.byGroup.end(), [](const auto& row) { return row.has_value(); });
  if (plan.known && complete && plan.strays.empty()) return;

  // Groups keep their elements (key, place, background), so their DVR
  // elements stay attached; only missing ones are made.
  std::vector<std::unique_ptr<QV_cMapElement>> elements;
  std::vector<std::size_t> made;
  for (std::size_t k = 0; k < plan.byGroup.size(); ++k) {
    if (plan.byGroup[k]) {
      elements.push_back(ElementFromRow(*plan.byGroup[k]));
      continue;
    }
    float x = 0;
    float y = 0;
    TopMapPlace(int(k), &x, &y);
    elements.push_back(NewElement(plan.groups[k], plan.groups[k], kGroupParent, x, y));
    made.push_back(k);
  }

  if (plan.known && GetPermision() == 0) {
    std::vector<std::vector<QString>> siteKeys(made.size());  // DVRs of each new group element
    for (std::size_t m = 0; m < made.size(); ++m) {
      for (int j = 0;; ++j) {
        const QV_cUserInfo* member = GetInfo(int(made[m]) + 1, j);
        if (!member) break;
        siteKeys[m].push_back(member->m_strNID);
      }
    }
    dbstatement::RunInTransaction(*m_pConnection, "site map", [&] {
      for (const auto& stray : plan.strays) {
        if (!stray.keptKey.isEmpty() && stray.key != stray.keptKey) {
          m_pConnection->Exec("UPDATE MapInfo SET str_pID = ? WHERE str_pID = ?", {stray.keptKey, stray.key});
        }
        m_pConnection->Exec("DELETE FROM MapInfo WHERE rowid = ?", {stray.rowid});
      }
      for (std::size_t m = 0; m < made.size(); ++m) {
        const QV_cMapElement& e = *elements[made[m]];
        InsertRow(*m_pConnection, e);
        // The group's DVR elements hang under the new element from now on.
        for (const QString& key : siteKeys[m]) {
          m_pConnection->Exec("UPDATE MapInfo SET str_pID = ? WHERE str_nID = ?", {e.str_nID, key});
        }
      }
    });
  }
  DeleteMapElements();
  for (auto& e : elements) m_arrMapElement.push_back(std::move(e));
}

void QV_cUserDB::GetMapInfo(const QV_cUserInfo* site, int g) {
  DeleteMapElements();
  s_bEditRefusalTold = false;
  GetMapElements(site, g);
  SetMapElements(site, g);
}

void QV_cUserDB::DeleteMapElements() { m_arrMapElement.clear(); }

void QV_cUserDB::ChangeMapInfo(const QString* oldName, const QString* newName) {
  if (!oldName || !newName || GetPermision() != 0) return;
  {
    // Memory follows the tables only when the rename went through.
    std::lock_guard lock(s_csGroup);
    if (std::find(m_arrGroup.begin(), m_arrGroup.end(), *newName) == m_arrGroup.end()) return;
  }
  for (const auto& e : m_arrMapElement) {
    if (sitetext::SameGroupName(e->strGName, *oldName)) e->strGName = *newName;
    // Only a group element bears the group's name; a DVR may be named like its group.
    if (e->str_pID == kGroupParent && sitetext::SameGroupName(e->strOName, *oldName)) e->strOName = *newName;
  }
}

void QV_cUserDB::RenameMapElement(const QString& key, const QString& name) {
  for (const auto& e : m_arrMapElement) {
    if (e->str_nID == key) e->strOName = name;
  }
}
