#pragma once
// One playback stream to the sound server (PulseAudio's native protocol; a
// PipeWire desktop serves it too), run on the client library's own thread.
// The server pulls its sound from a source that answers every request in
// full (silence when it has nothing), told when the first byte it gives will
// be heard, so the source can keep its sound in time.
//
// The server may go away, stall or come back at any moment. Every call into
// the client library holds its main-loop lock, and its callbacks run on its
// thread with that lock held: no other thread of the program is ever inside
// the library. While the stream is started it is made again whenever a
// server answers: a lost connection is retried every kReconnectMilliseconds,
// cheaply (no server: a refused connect). No server is ever started from
// here: a missing one is looked for the same way. Nothing here waits on the
// server, so a stalled server never holds up the caller. A stream given up
// goes from the server too: ended once made, and when the library gave up
// waiting for the server to answer (which may still make it later), the
// whole connection is closed, so the server removes all its streams.
//
// Any thread may call every member; the source runs on the stream's thread,
// with no lock of the caller's held.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class SoundStream {
 public:
  using Clock = std::chrono::steady_clock;
  // Fills all `size` bytes at data (16-bit PCM) with what plays next; the
  // first of them is heard at heardAt. Returns false once it has nothing to
  // play for a while: the stream is then stopped (Start opens it again).
  using Source = std::function<bool(std::uint8_t* data, std::size_t size, Clock::time_point heardAt)>;

  // How often a lost server is looked for while the stream is started.
  static constexpr int kReconnectMilliseconds = 500;

  // Signed 16-bit PCM at sampleRate, channels interleaved. The server holds
  // about bufferMilliseconds ahead of the speaker.
  SoundStream(const char* name, int sampleRate, int channels, int bufferMilliseconds, Source source);
  ~SoundStream();  // ends the stream and the connection, then the thread
  SoundStream(const SoundStream&) = delete;
  SoundStream& operator=(const SoundStream&) = delete;

  // The stream plays until Stop, through every loss of the server. True when
  // a server takes it now (the first request comes within a round trip).
  bool Start();
  // Ends the stream: what the server still holds is never heard.
  void Stop();
  void SetVolume(float linear);

  // A server is connected, and the stream is open on it.
  bool IsConnected() const;
  // Started, and no server has taken the stream (none runs, or it is not
  // there yet). Takes no lock: any thread may ask at any time.
  bool WaitsForServer() const;
  // A server is connected, or a connection to one is under way: sound
  // written now is heard once it answers.
  bool ServerInReach() const;
  bool IsPlaying() const;
  // Times the server ran out of our sound while playing (our thread came too late).
  std::uint64_t Underflows() const { return underflows_; }
  // Connections made to a server (the first one included).
  std::uint64_t Connections() const { return connections_; }

 private:
  struct Client;  // the client library's objects, touched only under its lock
  std::unique_ptr<Client> client_;
  std::atomic<float> gain_{1.0f};
  std::atomic<std::uint64_t> underflows_{0};
  std::atomic<std::uint64_t> connections_{0};
};
