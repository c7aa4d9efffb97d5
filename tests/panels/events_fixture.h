#pragma once
// What the event and alarm tests share: a program folder of their own with a
// site database (the store tests' fixture), an operator logged on, the beeps
// counted instead of played, an empty last-event slot, and a bus window that
// records the notices and beeps the alarm code broadcasts.
#include <QString>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "../store/site_db_fixture.h"
#include "message_beep.h"
#include "protocol/dvr_replies.h"
#include "qv_messages.h"

struct BeepCounter : QV_IMessageBeep {
  void MessageBeep(UINT type) override { types.push_back(type); }
  int Count() const { return int(types.size()); }
  std::vector<UINT> types;
};

// Records UM_ALARM_NOTICE (code and text), UM_ALARM_BEEP and anything else asked for.
struct AlarmBusLog : QV_cRegedit {
  AlarmBusLog() { OnInitDialog(); }
  LRESULT OnMessage(UINT msg, WPARAM w, LPARAM l) override {
    if (msg == UM_ALARM_NOTICE) {
      const QString* text = w > 20 && l ? FromParam<const QString>(l) : nullptr;
      notices.push_back({int(w), text ? *text : QString()});
    }
    if (msg == UM_ALARM_BEEP) ++beepRequests;
    return 0;
  }
  struct Notice {
    int code;
    QString text;
    bool operator==(const Notice&) const = default;
  };
  std::vector<Notice> notices;
  int beepRequests = 0;
};

class EventsTest : public SiteDbTest {
 protected:
  void SetUp() override {
    SiteDbTest::SetUp();
    SetMessageBeeper(&beeps_);
    QV_cRegedit::Add_Event(0, 0, QString(), QString(), 0);
  }
  void TearDown() override {
    QV_cRegedit::Add_Event(0, 0, QString(), QString(), 0);
    SetMessageBeeper(nullptr);
    SiteDbTest::TearDown();
  }

  void LogOnAs(const char* permission) {
    const QString row[3] = {"operator", "", permission};
    QV_cUserDB::SetLogOn(row);
  }

  void AddEventRow(std::time_t viewTime, const QString& name, const QString& key, int motion = 0, int vloss = 0,
                   int alarm = 0) {
    Sql().Exec(
        "INSERT INTO Eventlog (str_nID, strName, ViewTime, pbTime, alarm, vloss, motion, sensor, record) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, 0, 0)",
        {key, name, std::int64_t(viewTime), std::int64_t(viewTime - 5), std::int64_t(alarm), std::int64_t(vloss),
         std::int64_t(motion)});
  }

  BeepCounter beeps_;
};

// Pins the local time zone for a test's life: Central European time with its
// daylight saving rules, written out so that no time-zone database is needed.
class CentralEuropeanTime {
 public:
  CentralEuropeanTime() {
    const char* saved = std::getenv("TZ");
    had_ = saved != nullptr;
    if (had_) saved_ = saved;
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
  }
  ~CentralEuropeanTime() {
    if (had_) {
      setenv("TZ", saved_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  bool had_ = false;
  std::string saved_;
};

// A local time (daylight saving as the zone has it that day).
inline std::time_t LocalTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  tm.tm_isdst = -1;
  return std::mktime(&tm);
}

inline QV_SDVR_REPORT Report(int time, int motion = 0, int vloss = 0, int alarmInput = 0) {
  QV_SDVR_REPORT r;
  r.eventTime = time;
  r.playbackTime = time - 5;
  r.motionMask = motion;
  r.videoLossMask = vloss;
  r.alarmInputMask = alarmInput;
  return r;
}
