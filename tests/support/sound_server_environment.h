#pragma once
// A test program that listens to the program's sound registers this
// environment: it starts the private sound server before the first test
// (and so before the program's first sound stream) and ends it after the
// last. When the server cannot start, every test of the program fails with
// the reason: these tests are never skipped, in CI least of all.
//
//   static auto* const kSoundServer =
//       ::testing::AddGlobalTestEnvironment(new SoundServerEnvironment);
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "sound_server.h"

class SoundServerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    std::string error;
    server_ = SoundServer::Start(&error);
    Current() = server_.get();
    ASSERT_NE(server_, nullptr) << "cannot start the private sound server: " << error;
  }
  void TearDown() override {
    Current() = nullptr;
    server_.reset();
  }

  // The running server (null before SetUp, after TearDown, or on failure).
  static SoundServer*& Current() {
    static SoundServer* current = nullptr;
    return current;
  }

 private:
  std::unique_ptr<SoundServer> server_;
};
