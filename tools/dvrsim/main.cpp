// dvrsim: a simulated DVR on a loopback port, to try the client by hand.
// Prints one line per connection, log-in and command; never a password.
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "command_line.h"
#include "dvr_simulator.h"

namespace {

// The program folder's probe stream stands in for every camera by default.
std::filesystem::path DefaultStream() {
  std::error_code error;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  return (error ? std::filesystem::path(".") : exe.parent_path()) / "Data-nocam.264";
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << dvrsim::ProgramUsage();
    return 0;
  }
  auto parsed = dvrsim::ParseProgramOptions(args, DefaultStream());
  if (auto* problem = std::get_if<std::string>(&parsed)) {
    std::cerr << "dvrsim: " << *problem << "\n" << dvrsim::ProgramUsage();
    return 2;
  }
  auto& options = std::get<dvrsim::ProgramOptions>(parsed);
  options.config.log = [](const std::string& line) { std::cout << line << std::endl; };

  // Every thread inherits the blocked signals; the main thread alone takes them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  try {
    dvrsim::DvrSimulator dvr(std::move(options.config));
    dvr.SetSettingFault(options.settingFault);
    dvr.Start(options.port);
    int signal = 0;
    sigwait(&stopSignals, &signal);
    std::cout << "stopping (" << (signal == SIGINT ? "SIGINT" : "SIGTERM") << ")" << std::endl;
    dvr.Stop();
  } catch (const std::exception& error) {
    std::cerr << "dvrsim: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
