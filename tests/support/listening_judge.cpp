#include "listening_judge.h"

#include <gtest/gtest.h>

#include <cstdio>

bool ListeningRun::Check(bool ok, Clock::time_point from, Clock::time_point to, const std::string& what) {
  if (!ok) faults_.push_back({from, to, what});
  return ok;
}

void JudgeListening(SoundServer& server, const std::function<void(ListeningRun&)>& listen) {
  using Clock = ListeningRun::Clock;
  std::string machine;  // why the runs so far could not be judged
  for (int run = 1; run <= kListeningRuns; ++run) {
    ListeningControl control(server);
    std::string error;
    ASSERT_TRUE(control.Start(&error)) << error;
    ListeningRun heard(control);
    const Clock::time_point begun = Clock::now();
    listen(heard);
    if (::testing::Test::HasFatalFailure()) return;
    control.Breaks(begun, Clock::now());
    control.Stop();
    const std::string controlText = control.Describe(begun);
    std::printf("run %d: %zu faults heard\n%s%s", run, heard.Faults().size(), heard.Slow().c_str(),
                controlText.c_str());
    if (heard.Faults().empty()) return;  // judged: nothing wrong
    std::string faults;
    for (const ListeningRun::Fault& f : heard.Faults()) {
      char when[64];
      std::snprintf(when, sizeof when, "at %.3f-%.3f s: ", std::chrono::duration<double>(f.from - begun).count(),
                    std::chrono::duration<double>(f.to - begun).count());
      faults += when + f.what + "\n";
      if (heard.Slow().empty() && !control.BrokeNear(f.from, f.to)) {
        ADD_FAILURE() << when << f.what
                      << "\nthe control played on and the machine did not hold the program back then"
                         " (times from the run's start)\n"
                      << controlText << heard.HeardText();
        return;
      }
    }
    machine += "run " + std::to_string(run) + ":\n" + faults + heard.Slow() + controlText;
  }
  GTEST_SKIP() << "NOT JUDGED: in " << kListeningRuns << " runs every fault heard was the machine's:\n" << machine;
}
