/*
 * Plays the DVR's side of log-in from a script. Greeting and Answer both go through Header, which
 * counts the headers sent and records whether the latest one accepted.
 */
#include "login_exchange.h"

#include <utility>

namespace dvrsim {

LoginExchange::LoginExchange(const LoginScript& script, std::string userId, std::string password)
    : script_(script), userId_(std::move(userId)), password_(std::move(password)) {}

Bytes LoginExchange::Header(bool accept) {
  ++headersSent_;
  accepted_ = accept;
  // A refusal asks for the log-in line again; an acceptance reports busy instead when the script
  // says so.
  const std::int32_t result = !accept ? kResultLogIn : script_.busy ? dvrproto::kResultBusy : kResultAccepted;
  return Reply(result, 0, {});
}

Bytes LoginExchange::Greeting() { return Header(!script_.alwaysRefuse && script_.refusals <= 0); }

Bytes LoginExchange::Answer(const ReceivedCommand& login) {
  const bool rightAccount = !userId_.empty() && login.userId == userId_ && login.password == password_;
  // The greeting counts too: with refusals at 2, the greeting and first answer refuse, and the
  // second answer may accept.
  const bool refusalsDone = headersSent_ >= script_.refusals;
  return Header(!script_.alwaysRefuse && refusalsDone && rightAccount);
}

}  // namespace dvrsim
