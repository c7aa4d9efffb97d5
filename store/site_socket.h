#pragma once
// The POSIX socket steps of a DVR connection: a name lookup apart from the
// window, a blocking connect that gives up at its deadline (dvr_deadlines.h)
// or when the connection is being closed, exact reads (with a deadline where
// a reply is awaited) and sends that never wait.
#include <netinet/in.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "background_job.h"
#include "dvr_deadlines.h"

namespace sitesocket {

using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;
inline constexpr Deadline kNoDeadline = Deadline::max();

// The IPv4 address of a dotted-quad text, in network order; nullopt for
// anything else (a host name).
std::optional<in_addr_t> DottedAddress(const std::string& text);

// Looks host up: its first IPv4 address in network order, nullopt when it
// does not resolve. May take as long as the system's resolver takes.
using Resolver = std::function<std::optional<in_addr_t>(const std::string& host)>;
// Replaces the system's lookup for the lookups started from now on (tests);
// an empty resolver brings the system's back.
void SetResolver(Resolver resolver);

// Looks host up with the resolver in place, on job's worker (a job without
// a purpose: the system's lookup may hang and cannot be stopped, so each
// runs on a thread of its own): then(address) comes on the user-interface
// thread, with nullopt for an empty host, one that does not resolve, or no
// answer by dvrdeadline::kLookup. job.Drop() gives the lookup up; it is left
// to finish by itself. False when no thread could be had (then() never
// comes). User-interface thread.
bool LookUp(BackgroundJob& job, const std::string& host, std::function<void(std::optional<in_addr_t>)> then);

// Opens a TCP connection to addr. Gives up after dvrdeadline::kConnect, or
// soon after cancelled() turns true. Returns the connected blocking socket
// (with the unacknowledged-data time-out, and small sends not held back to
// be batched) or -1.
int ConnectWithTimeout(const sockaddr_in& addr, const std::function<bool()>& cancelled);

// Waits until fd has bytes to read, or its connection ended (which the read
// then reports); false once deadline has passed. At the deadline it looks
// once more, so what has arrived by then is never taken for silence.
bool WaitReadable(int fd, Deadline deadline);

// Reads exactly n bytes; false when the connection fails or ends first, or
// when deadline passes first (what has arrived by then is read).
bool RecvExact(int fd, void* dst, std::size_t n, Deadline deadline = kNoDeadline);

// Reads and drops n bytes; false as for RecvExact.
bool Discard(int fd, std::size_t n, Deadline deadline = kNoDeadline);

// Sends what the socket takes at once, never waiting (MSG_DONTWAIT,
// MSG_NOSIGNAL); returns the number of bytes sent, fewer than bytes.size()
// when the socket had no room for them all or a send failed.
std::size_t SendAll(int fd, std::string_view bytes);

// Exact reads from a stream of packets through one receive buffer. A recv
// takes as much as the buffer has room for, so a run of packets costs one
// system call, and each packet's bytes are copied out of the buffer once.
// A read that wants more than is buffered takes the rest from the socket
// straight into the caller's memory, in the same call that refills the
// buffer with what follows. One thread reads; the buffer lives from Start
// to Stop.
class BufferedReader {
 public:
  // Tens of KiB: a system call per buffer instead of one per packet, small
  // enough to stay in the cache while the packets are copied out.
  static constexpr std::size_t kCapacity = 64 * 1024;

  // Reads fd from now on, with an empty buffer.
  void Start(int fd);
  // Frees the buffer; Start again before the next read.
  void Stop();
  // Exactly n bytes; false when the connection fails or ends first.
  bool Read(void* dst, std::size_t n);
  bool Discard(std::size_t n);

 private:
  std::size_t Buffered() const { return end_ - begin_; }
  // One recv into the empty buffer.
  bool Refill();

  int fd_ = -1;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t begin_ = 0, end_ = 0;  // unread bytes of buffer_
};

}  // namespace sitesocket
