#include "sound_stream.h"

#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The client library's lock, held for the life of a call into it.
class MainLoopLock {
 public:
  explicit MainLoopLock(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
  ~MainLoopLock() { pa_threaded_mainloop_unlock(loop_); }
  MainLoopLock(const MainLoopLock&) = delete;
  MainLoopLock& operator=(const MainLoopLock&) = delete;

 private:
  pa_threaded_mainloop* loop_;
};

void ScaleSamples(std::uint8_t* data, std::size_t size, float gain) {
  if (gain >= 1.0f) return;
  for (std::size_t i = 0; i + 1 < size; i += 2) {
    std::int16_t v;
    std::memcpy(&v, data + i, 2);
    v = std::int16_t(float(v) * gain);
    std::memcpy(data + i, &v, 2);
  }
}

}  // namespace

// Everything below runs with the main-loop lock held: called by a member of
// SoundStream that took it, or by the library's thread, which holds it while
// it calls back. The lock of our own beside it makes that order visible to
// ThreadSanitizer, which does not see the library's (it is recursive: the
// library calls some callbacks from inside our own calls into it).
struct SoundStream::Client {
  SoundStream& owner;
  std::string name;
  pa_sample_spec spec{};
  pa_buffer_attr attr{};
  pa_usec_t bufferUsec = 0;
  Source source;

  pa_threaded_mainloop* loop = nullptr;
  pa_mainloop_api* api = nullptr;
  std::recursive_mutex lock;
  pa_context* context = nullptr;
  pa_stream* stream = nullptr;
  pa_time_event* retry = nullptr;
  pa_time_event* idleStop = nullptr;
  pa_time_event* dropConnection = nullptr;
  std::vector<std::uint8_t> buffer;  // the stream's thread: the sound being written
  // Written under the locks; read without them by WaitsForServer.
  std::atomic<bool> wanted{false};
  std::atomic<bool> ready{false};  // the context is connected to a server
  bool ending = false;
  std::uint64_t starts = 0;        // grows with each Start: an idle stop asked before one is void
  std::uint64_t idleAtStart = 0;   // the starts count when the source reported idle

  Client(SoundStream& o, const char* n, int rate, int channels, int bufferMs, Source s)
      : owner(o), name(n), source(std::move(s)) {
    spec.format = PA_SAMPLE_S16LE;
    spec.rate = std::uint32_t(rate);
    spec.channels = std::uint8_t(channels);
    bufferUsec = pa_usec_t(bufferMs) * 1000;
    attr.maxlength = std::uint32_t(-1);
    attr.tlength = std::uint32_t(pa_usec_to_bytes(bufferUsec, &spec));
    attr.prebuf = std::uint32_t(-1);
    attr.minreq = std::uint32_t(-1);
    attr.fragsize = std::uint32_t(-1);
  }

  bool ContextReady() const { return context && pa_context_get_state(context) == PA_CONTEXT_READY; }
  bool StreamOpen() const {
    if (!stream) return false;
    const pa_stream_state_t state = pa_stream_get_state(stream);
    return state == PA_STREAM_CREATING || state == PA_STREAM_READY;
  }

  // ---- connection -----------------------------------------------------------

  void Connect() {
    if (context || ending) return;
    context = pa_context_new(api, "KARV");
    if (!context) return ScheduleRetry();
    // Never starts a server: the library would fork one and wait for it
    // under its lock, on the caller's (the user-interface) thread. A server
    // that is not running is looked for again later, like a lost one.
    if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
      DropContext();
      return ScheduleRetry();
    }
    pa_context_set_state_callback(context, &Client::OnContextState, this);
  }

  void DropContext() {
    DropStream();
    ready = false;
    if (!context) return;
    pa_context_set_state_callback(context, nullptr, nullptr);
    pa_context_disconnect(context);
    pa_context_unref(context);
    context = nullptr;
  }

  // A request the server did not answer in time (the library gives up after
  // 30 s) may still be carried out once the server runs again: a stream the
  // library gave up on is then made, and nobody feeds it. Closing the
  // connection has the server remove every stream of it; the server is
  // looked for anew. Not from inside the library's callback: on the next turn.
  // Only a stream that failed was given up on: the connection's error code
  // is the last one set and stays, so after one timeout (a stall of the
  // server) it would tell the same of every stream that ends normally.
  bool GaveUpOnTheServer(pa_stream* s) const {
    return pa_stream_get_state(s) == PA_STREAM_FAILED && pa_stream_get_context(s) == context && ContextReady() &&
           pa_context_errno(context) == PA_ERR_TIMEOUT;
  }

  void DropConnectionLater() {
    if (dropConnection || ending) return;
    dropConnection = After(0, &Client::OnDropConnection);
  }

  static void OnDropConnection(pa_mainloop_api* api, pa_time_event* event, const timeval*, void* self) {
    auto* c = static_cast<Client*>(self);
    std::lock_guard hold(c->lock);
    if (!Fired(api, event, c->dropConnection)) return;
    c->DropContext();
    if (c->wanted) c->ScheduleRetry();
  }

  // A time event of the library's loop, delay microseconds from now.
  pa_time_event* After(pa_usec_t delay, pa_time_event_cb_t callback) {
    timeval when{};
    pa_gettimeofday(&when);
    pa_timeval_add(&when, delay);
    return api->time_new(api, &when, callback, this);
  }

  // Frees a time event that fired; true when it is the one slot holds, which
  // is then emptied (false: dropped meanwhile).
  static bool Fired(pa_mainloop_api* api, pa_time_event* event, pa_time_event*& slot) {
    api->time_free(event);
    if (slot != event) return false;
    slot = nullptr;
    return true;
  }

  // Looks for the server again a while from now, unless already due.
  void ScheduleRetry() {
    if (retry || ending) return;
    retry = After(pa_usec_t(kReconnectMilliseconds) * 1000, &Client::OnRetry);
  }

  static void OnRetry(pa_mainloop_api* api, pa_time_event* event, const timeval*, void* self) {
    auto* c = static_cast<Client*>(self);
    std::lock_guard hold(c->lock);
    Fired(api, event, c->retry);
    if (!c->wanted) return;
    if (!c->context) return c->Connect();
    if (c->ContextReady() && !c->stream) c->OpenStream();
  }

  static void OnContextState(pa_context* context, void* self) {
    auto* c = static_cast<Client*>(self);
    std::lock_guard hold(c->lock);
    if (context != c->context) return;
    switch (pa_context_get_state(context)) {
      case PA_CONTEXT_READY:
        c->ready = true;
        ++c->owner.connections_;
        if (c->wanted) c->OpenStream();
        break;
      case PA_CONTEXT_FAILED:
      case PA_CONTEXT_TERMINATED:
        c->DropContext();
        if (c->wanted) c->ScheduleRetry();
        break;
      default: break;
    }
  }

  // ---- stream -----------------------------------------------------------------

  void OpenStream() {
    if (stream || !ContextReady()) return;
    stream = pa_stream_new(context, name.c_str(), &spec, nullptr);
    if (!stream) return ScheduleRetry();
    pa_stream_set_write_callback(stream, &Client::OnWrite, this);
    pa_stream_set_underflow_callback(stream, &Client::OnUnderflow, this);
    pa_stream_set_state_callback(stream, &Client::OnStreamState, this);
    const auto flags = pa_stream_flags_t(PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_ADJUST_LATENCY);
    if (pa_stream_connect_playback(stream, nullptr, &attr, flags, nullptr, nullptr) < 0) {
      DropStream();
      ScheduleRetry();
    }
  }

  void DropStream() {
    if (idleStop) {
      api->time_free(idleStop);
      idleStop = nullptr;
    }
    if (!stream) return;
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    pa_stream_set_underflow_callback(stream, nullptr, nullptr);
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    // Disconnecting drops what the server holds of it: it is never heard. A
    // stream the server is still making can only be ended once it is made.
    if (pa_stream_get_state(stream) == PA_STREAM_CREATING) {
      pa_stream_set_state_callback(stream, &Client::OnAbandonedState, this);
    } else {
      if (pa_stream_get_state(stream) == PA_STREAM_READY) pa_stream_disconnect(stream);
      pa_stream_unref(stream);
    }
    stream = nullptr;
  }

  // A stream dropped while it was being made: ended as soon as it is, and
  // let go once it has ended (or its connection has, or the library gave up
  // on it: then the server may still make it).
  static void OnAbandonedState(pa_stream* stream, void* self) {
    auto* c = static_cast<Client*>(self);
    std::lock_guard hold(c->lock);
    switch (pa_stream_get_state(stream)) {
      case PA_STREAM_READY: pa_stream_disconnect(stream); break;
      case PA_STREAM_FAILED:
      case PA_STREAM_TERMINATED:
        if (c->GaveUpOnTheServer(stream)) c->DropConnectionLater();
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_unref(stream);
        break;
      default: break;
    }
  }

  static void OnStreamState(pa_stream* stream, void* self) {
    auto* c = static_cast<Client*>(self);
    std::lock_guard hold(c->lock);
    if (stream != c->stream) return;
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state != PA_STREAM_FAILED && state != PA_STREAM_TERMINATED) return;
    // The server ended the stream (it is going away, or lost the sink): the
    // connection's own end, or a new stream, follows.
    if (c->GaveUpOnTheServer(stream)) c->DropConnectionLater();
    c->DropStream();
    if (c->wanted) c->ScheduleRetry();
  }

  static void OnUnderflow(pa_stream*, void* self) { ++static_cast<Client*>(self)->owner.underflows_; }

  static void OnWrite(pa_stream* stream, std::size_t bytes, void* self) {
    auto* c = static_cast<Client*>(self);
    std::lock_guard hold(c->lock);
    if (stream == c->stream) c->Feed(bytes);
  }

  // When the byte written next is heard: what the server holds ahead of it,
  // from the stream's last timing report, played on since at the stream's
  // rate, and the sink's own latency. Not the library's own estimate: after
  // a stall of the server it never lets the stream's clock run back, and
  // tells it wrong for about as long as the stall lasted. A report taken
  // while the stream ran dry still counts as playing: what was written since
  // starts it again at once. After the server ran dry it plays what comes
  // next at once.
  SoundStream::Clock::time_point NextHeardAt() const {
    const Clock::time_point now = Clock::now();
    const pa_timing_info* timing = pa_stream_get_timing_info(stream);
    // No timing yet: a new stream, whose first bytes the server mixes in at once.
    if (!timing || timing->write_index_corrupt || timing->read_index_corrupt) return now;
    timeval wallNow{};
    pa_gettimeofday(&wallNow);
    const double rate = double(pa_bytes_per_second(&spec));
    const double playedSince = pa_timeval_cmp(&wallNow, &timing->timestamp) > 0
                                   ? double(pa_timeval_diff(&wallNow, &timing->timestamp)) / 1e6 * rate
                                   : 0.0;
    const double written = double(timing->write_index);
    const double played = std::min(double(timing->read_index) + playedSince, written);
    const std::chrono::duration<double> ahead((written - played) / rate + double(timing->sink_usec) / 1e6);
    return now + std::chrono::duration_cast<Clock::duration>(ahead);
  }

  // The sound is made in a buffer of our own and copied by the library into
  // its shared memory, which only the library's own code touches.
  void Feed(std::size_t bytes) {
    const std::size_t frame = pa_frame_size(&spec);
    bytes -= bytes % frame;
    if (bytes == 0) return;
    buffer.resize(bytes);
    const bool more = source(buffer.data(), bytes, NextHeardAt());
    ScaleSamples(buffer.data(), bytes, owner.gain_);
    if (pa_stream_write(stream, buffer.data(), bytes, nullptr, 0, PA_SEEK_RELATIVE) < 0) return;
    if (!more && !idleStop) {
      // Not from inside the write callback: the stream is ended on the next turn.
      idleAtStart = starts;
      idleStop = After(0, &Client::OnIdleStop);
    }
  }

  static void OnIdleStop(pa_mainloop_api* api, pa_time_event* event, const timeval*, void* self) {
    auto* c = static_cast<Client*>(self);
    std::lock_guard hold(c->lock);
    if (!Fired(api, event, c->idleStop)) return;
    if (c->starts != c->idleAtStart) return;  // started again meanwhile
    c->wanted = false;
    c->DropStream();
  }
};

SoundStream::SoundStream(const char* name, int sampleRate, int channels, int bufferMilliseconds, Source source)
    : client_(std::make_unique<Client>(*this, name, sampleRate, channels, bufferMilliseconds, std::move(source))) {
  Client& c = *client_;
  c.loop = pa_threaded_mainloop_new();
  if (!c.loop) return;
  c.api = pa_threaded_mainloop_get_api(c.loop);
  pa_threaded_mainloop_set_name(c.loop, name);
  if (pa_threaded_mainloop_start(c.loop) < 0) {
    pa_threaded_mainloop_free(c.loop);
    c.loop = nullptr;
    return;
  }
  MainLoopLock loop(c.loop);
  std::lock_guard hold(c.lock);
  c.Connect();
}

SoundStream::~SoundStream() {
  Client& c = *client_;
  if (!c.loop) return;
  {
    MainLoopLock loop(c.loop);
    std::lock_guard hold(c.lock);
    c.ending = true;
    c.wanted = false;
    for (pa_time_event** event : {&c.retry, &c.dropConnection}) {
      if (*event) c.api->time_free(*event);
      *event = nullptr;
    }
    c.DropContext();
  }
  pa_threaded_mainloop_stop(c.loop);
  pa_threaded_mainloop_free(c.loop);
}

bool SoundStream::Start() {
  Client& c = *client_;
  if (!c.loop) return false;
  MainLoopLock loop(c.loop);
  std::lock_guard hold(c.lock);
  c.wanted = true;
  ++c.starts;
  if (!c.context) {
    c.Connect();
    return false;
  }
  c.OpenStream();
  return c.StreamOpen();
}

void SoundStream::Stop() {
  Client& c = *client_;
  if (!c.loop) return;
  MainLoopLock loop(c.loop);
  std::lock_guard hold(c.lock);
  c.wanted = false;
  c.DropStream();
}

void SoundStream::SetVolume(float linear) { gain_ = std::clamp(linear, 0.0f, 1.0f); }

namespace {

// Asks the client a question under both its locks; false when it has no loop.
template <typename Client, typename Ask>
bool AskLocked(Client& c, Ask ask) {
  if (!c.loop) return false;
  MainLoopLock loop(c.loop);
  std::lock_guard hold(c.lock);
  return ask(c);
}

}  // namespace

bool SoundStream::IsConnected() const {
  return AskLocked(*client_, [](const Client& c) { return c.ContextReady(); });
}

bool SoundStream::WaitsForServer() const {
  // Without the locks: the caller may be the user-interface thread, which
  // takes no lock the stream's thread may hold while it is descheduled.
  const Client& c = *client_;
  return c.loop && c.wanted && !c.ready;
}

bool SoundStream::ServerInReach() const {
  return AskLocked(*client_, [](const Client& c) { return c.context != nullptr; });
}

bool SoundStream::IsPlaying() const {
  return AskLocked(*client_, [](const Client& c) { return c.StreamOpen(); });
}
