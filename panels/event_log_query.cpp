#include "event_log_query.h"

#include <QHash>
#include <QPointer>

#include "program_folder.h"
#include "sql_database.h"
#include "ui_thread.h"

namespace {

constexpr int kRowsBetweenChecks = 256;  // rows read between two looks for a newer request

std::unique_ptr<SqlDatabase> OpenSiteDatabase() {
  return SqlDatabase::OpenExisting(program_folder::File("db/db.mdb"), /*readOnly=*/true);
}

// One QString per distinct DVR name and key, shared by every row that has
// it: a search returns few DVRs over many rows. A DVR's key and name come
// together, so one look-up by key serves both while the name is the same.
class DvrTexts {
 public:
  void Fill(EventLogRow& row, std::string_view key, std::string_view name) {
    const QByteArray rawKey = QByteArray::fromRawData(key.data(), qsizetype(key.size()));
    auto it = pool_.find(rawKey);
    if (it == pool_.end()) {
      const QByteArray ownedKey(key.data(), qsizetype(key.size()));
      it = pool_.insert(ownedKey, Entry{QString::fromUtf8(ownedKey), QByteArray(), QString()});
    }
    Entry& entry = *it;
    if (entry.nameBytes != QByteArray::fromRawData(name.data(), qsizetype(name.size()))) {
      // A DVR renamed over the log's life: the last name seen is kept.
      entry.nameBytes = QByteArray(name.data(), qsizetype(name.size()));
      entry.name = QString::fromUtf8(entry.nameBytes);
    }
    row.key = entry.key;
    row.name = entry.name;
  }

 private:
  struct Entry {
    QString key;
    QByteArray nameBytes;
    QString name;
  };
  QHash<QByteArray, Entry> pool_;
};

}  // namespace

EventLogQuery::EventLogQuery(QObject* context, Deliver deliver, Opener opener)
    : context_(context),
      deliver_(std::move(deliver)),
      opener_(opener ? std::move(opener) : Opener(OpenSiteDatabase)),
      worker_([this] { Run(); }) {}

EventLogQuery::~EventLogQuery() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

std::uint64_t EventLogQuery::Request(const EventLogFilter& filter) {
  std::uint64_t serial;
  {
    std::lock_guard lock(mutex_);
    serial = ++lastSerial_;
    pending_ = Pending{serial, filter};
  }
  wake_.notify_all();
  return serial;
}

void EventLogQuery::Dispose(EventLogRows rows) {
  if (rows.empty()) return;
  {
    std::lock_guard lock(mutex_);
    garbage_.push_back(std::move(rows));
  }
  wake_.notify_all();
}

bool EventLogQuery::Superseded(std::uint64_t serial) {
  std::lock_guard lock(mutex_);
  return stop_ || lastSerial_ != serial;
}

std::string EventLogQuery::Statement(const EventLogFilter& filter) {
  // Newest first straight from the ViewTime index; equal times newest
  // written first, as inserting each row at the top of the list gives.
  std::string sql =
      "SELECT ViewTime, strName, motion, vloss, alarm, sensor, record, pbTime, str_nID FROM Eventlog "
      "WHERE ViewTime >= ? AND ViewTime <= ?";
  if (!filter.dvrName.isEmpty()) sql += " AND strName = ? COLLATE NOCASE";
  return sql + " ORDER BY ViewTime DESC, rowid DESC";
}

std::optional<EventLogRows> EventLogQuery::Read(SqlDatabase& db, const EventLogFilter& filter,
                                                const std::function<bool()>& keepGoing) {
  std::vector<SqlValue> params = {std::int64_t(filter.from), std::int64_t(filter.to)};
  if (!filter.dvrName.isEmpty()) params.emplace_back(filter.dvrName);
  EventLogRows rows;
  DvrTexts texts;
  bool stopped = false;
  int sinceCheck = 0;
  try {
    db.QueryEach(Statement(filter), params, [&](const SqlRowView& r) {
      if (++sinceCheck == kRowsBetweenChecks) {
        sinceCheck = 0;
        if (!keepGoing()) {
          stopped = true;
          return false;
        }
      }
      EventLogRow& row = rows.emplace_back();
      row.viewTime = EventTimeOrZero(r.Int(0));
      row.motion = std::uint32_t(r.Int(2));
      row.videoLoss = std::uint32_t(r.Int(3));
      row.alarmInput = std::uint32_t(r.Int(4));
      row.alarmOutput = std::uint32_t(r.Int(5));
      row.recording = std::uint32_t(r.Int(6));
      row.pbTime = EventTimeOrZero(r.Int(7));
      texts.Fill(row, r.Text(8), r.Text(1));
      return true;
    });
  } catch (const SqlError& e) {
    qWarning("event log: search refused: %s", e.what());
    return std::nullopt;
  }
  if (stopped) return std::nullopt;
  return rows;
}

std::optional<EventLogQuery::Pending> EventLogQuery::NextRequest() {
  for (;;) {
    std::vector<EventLogRows> garbage;  // freed outside the lock
    std::unique_lock lock(mutex_);
    wake_.wait(lock, [this] { return stop_ || pending_ || !garbage_.empty(); });
    if (stop_) return std::nullopt;
    garbage.swap(garbage_);
    if (!pending_) continue;
    std::optional<Pending> request = std::move(pending_);
    pending_.reset();
    return request;
  }
}

void EventLogQuery::HandOver(std::shared_ptr<EventLogResult> result) {
  // PostToUiThread orders the hand-over for every checker, not only through
  // Qt's event queue; the context may be gone by the time it runs.
  PostToUiThread([context = QPointer<QObject>(context_), deliver = deliver_, result = std::move(result)] {
    if (context) deliver(result);
  });
}

void EventLogQuery::Run() {
  std::unique_ptr<SqlDatabase> db;
  while (const std::optional<Pending> request = NextRequest()) {
    if (!db) db = opener_();
    if (Superseded(request->serial)) continue;  // asked again while the database opened
    auto result = std::make_shared<EventLogResult>();
    result->serial = request->serial;
    result->filter = request->filter;
    if (db) {
      auto rows = Read(*db, request->filter, [&] { return !Superseded(request->serial); });
      if (rows) {
        result->rows = std::move(*rows);
      } else if (Superseded(request->serial)) {
        continue;  // a newer request runs next
      } else {
        db.reset();  // refused: the next request opens the database again
      }
    }
    // No database or a refused search delivers an empty list, never a stale one.
    HandOver(std::move(result));
  }
}
