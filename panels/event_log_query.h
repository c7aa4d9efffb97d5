#pragma once
// The event manager's search of the event log, run on a worker thread of its
// own so the user-interface thread never waits for the database.
//
// Rules:
// - Request() never drops a request: the newest one is what the worker runs
//   next. A request made while another runs ends that one early (its rows
//   are never delivered), so the list always ends with the newest request's
//   rows.
// - Rows are read straight into the result (typed, times checked, one shared
//   string per DVR name) and the whole result is handed to the
//   user-interface thread in one piece; nothing is delivered once the
//   context object is gone.
// - The worker reads through a connection of its own (read-only), so it
//   never holds the lock of the connection that the user-interface thread
//   and the DVRs' report threads write through.
// - Rows the list lets go of are freed on the worker too (Dispose).
// - The destructor ends a running search and joins the worker; the worker
//   never waits for the user-interface thread, so that join cannot hang.
#include <QObject>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "event_log_rows.h"

class SqlDatabase;

struct EventLogResult {
  std::uint64_t serial = 0;  // of the request it answers
  EventLogFilter filter;
  EventLogRows rows;  // newest first
};

class EventLogQuery {
 public:
  using Deliver = std::function<void(std::shared_ptr<EventLogResult>)>;
  using Opener = std::function<std::unique_ptr<SqlDatabase>()>;

  // deliver runs on the user-interface thread, while context exists. opener
  // makes the worker's connection (by default the site database of the
  // program folder, read-only); it is called again after a failure.
  EventLogQuery(QObject* context, Deliver deliver, Opener opener = {});
  ~EventLogQuery();
  EventLogQuery(const EventLogQuery&) = delete;
  EventLogQuery& operator=(const EventLogQuery&) = delete;

  // Asks for the rows of filter; returns the request's serial (1, 2, ...).
  std::uint64_t Request(const EventLogFilter& filter);
  // Frees rows on the worker: a list of a million rows takes tens of
  // milliseconds to free, too long for the user-interface thread.
  void Dispose(EventLogRows rows);

  // The statement and its bound values for filter (for the benchmark and
  // anyone comparing with the bare query).
  static std::string Statement(const EventLogFilter& filter);
  // Runs the search on db. keepGoing is asked between rows; nothing when it
  // said stop or the database refused the statement.
  static std::optional<EventLogRows> Read(SqlDatabase& db, const EventLogFilter& filter,
                                          const std::function<bool()>& keepGoing);

 private:
  struct Pending {
    std::uint64_t serial;
    EventLogFilter filter;
  };
  void Run();
  // Waits for the next request, freeing disposed rows meanwhile; nothing once stopping.
  std::optional<Pending> NextRequest();
  bool Superseded(std::uint64_t serial);
  void HandOver(std::shared_ptr<EventLogResult> result);

  QObject* context_;
  Deliver deliver_;
  Opener opener_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<Pending> pending_;  // guarded by mutex_
  std::vector<EventLogRows> garbage_;  // guarded by mutex_
  std::uint64_t lastSerial_ = 0;    // guarded by mutex_
  bool stop_ = false;               // guarded by mutex_
  std::thread worker_;              // last: starts once everything above exists
};
