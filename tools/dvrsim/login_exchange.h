#pragma once
// The DVR side of the log-in exchange: it speaks first with a reply header,
// answers each log-in line with another, and accepts as its script says.
#include <cstdint>
#include <string>

#include "received_command.h"
#include "reply_records.h"
#include "sim_config.h"

namespace dvrsim {

class LoginExchange {
 public:
  LoginExchange(const LoginScript& script, std::string userId, std::string password);

  Bytes Greeting();
  // The answer to a log-in line.
  Bytes Answer(const ReceivedCommand& login);
  bool Accepted() const { return accepted_; }

 private:
  Bytes Header(bool accept);

  LoginScript script_;
  std::string userId_;
  std::string password_;
  int headersSent_ = 0;
  bool accepted_ = false;
};

}  // namespace dvrsim
