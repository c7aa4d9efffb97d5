#pragma once
// How long the program waits on a DVR: one set of deadlines for every
// connection to it, the command connections (site_socket, QV_cUserInfo) and
// the setting connection (QV_cSocket) alike; ReplyDeadlines keeps those of
// the replies and acknowledgements. Each is absolute from its
// start: bytes trickling in do not move it, and when it passes, what has
// arrived by then is read first. Its end is a failure the operator is told of.
#include <chrono>

namespace dvrdeadline {

// A name lookup.
inline constexpr std::chrono::seconds kLookup{10};
// A TCP connect, from the address (the lookup's answer).
inline constexpr std::chrono::seconds kConnect{5};
// A log-in step, or a reply, from its request (the connect, or the line or
// packet that asks) to its last byte; a reply the DVR began unasked, from
// its first byte. A DVR that hangs, or another service on its port, never
// holds a connection up.
inline constexpr std::chrono::seconds kReply{10};
// An upload's acknowledgement on the setting connection, from the upload: no
// reply to a question, but the DVR's word that it has applied the change.
inline constexpr std::chrono::seconds kUploadAck{30};
// Bytes sent on a command connection that the DVR has not acknowledged
// (TCP_USER_TIMEOUT) end the connection: a dead DVR is then noticed by the
// next keep-alive (they go every 3.5 s).
inline constexpr std::chrono::seconds kUnacked{5};

}  // namespace dvrdeadline
