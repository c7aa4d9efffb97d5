// A program's launcher without the program it loads: it says what is missing
// and ends with a failure, and it never takes a program from anywhere but its
// own folder (here started from the real program folder, which holds one).
// That it catches a stop signal while it loads the program is tried on the
// programs themselves (tests/app/program_end_test.cpp).
#include <QTemporaryDir>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "child_process.h"

namespace {

namespace fs = std::filesystem;

fs::path ProgramDir() { return qEnvironmentVariable("KARV_PROGRAM_DIR", KARV_PROGRAM_DIR).toStdString(); }

TEST(Launcher, WithoutItsProgramItSaysWhatIsMissing) {
  struct Case {
    const char* name;
    bool libraryWithoutEntry;  // else no library at all
    const char* said;
  };
  for (const Case& c : {Case{"no program library", false, "libQV_Rewind.so"},
                        Case{"a library without the entry point", true, "KarvProgramMain"}}) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const fs::path folder = dir.path().toStdString();
    fs::copy_file(ProgramDir() / "QV_Rewind", folder / "QV_Rewind");
    fs::copy_file(ProgramDir() / "libkarv_stop_signals.so", folder / "libkarv_stop_signals.so");
    if (c.libraryWithoutEntry) fs::copy_file(ProgramDir() / "libkarv_stop_signals.so", folder / "libQV_Rewind.so");

    ChildProcess launcher;
    ASSERT_TRUE(
        launcher.Start({(folder / "QV_Rewind").string()}, InheritedEnvironment(), folder / "output", -1, ProgramDir()));
    const std::optional<int> status = launcher.Wait(std::chrono::seconds(30));
    ASSERT_TRUE(status) << "still running";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 127) << "wait status " << *status;
    EXPECT_NE(ReadText(folder / "output").find(c.said), std::string::npos) << ReadText(folder / "output");
  }
}

}  // namespace
