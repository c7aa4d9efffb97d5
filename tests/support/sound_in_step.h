#pragma once
// Live sound against its picture, as an operator sees and hears them. The
// tests hand sound over as a live video window does: each chunk with the
// moment it was taken (a DVR sends a chunk once it is complete) and its
// picture's delay, a figure the test states itself. The sound of a moment is
// then due with the picture of that moment, and is in step with it when
// heard no more than kAheadSeconds before it nor kBehindSeconds after it.
#include <chrono>
#include <string>

#include "audio/audio_player.h"
#include "audio_feed.h"
#include "listening_judge.h"
#include "qv_messages.h"
#include "sound_recorder.h"

namespace in_step {

using Clock = std::chrono::steady_clock;

// The picture's delay the video window tells with each chunk of sound: a
// DVR's picture is on the screen about half a second after it was taken.
constexpr auto kPictureDelay = std::chrono::milliseconds(500);
// Sound ahead of its picture is noticed from about 45 ms, behind it from
// about 125 ms. A chunk is found in a recording by the first whole slice
// (20 ms) that tells it, up to a slice after it starts.
constexpr double kAheadSeconds = 0.045;
constexpr double kNoticedBehindSeconds = 0.125;
constexpr double kSliceSeconds = 0.02;
constexpr double kBehindSeconds = kNoticedBehindSeconds + kSliceSeconds;

// The header a live video window sends a chunk of sound with, handed over now.
inline QV_sAudioData LiveChunk(int id, int channel, int length) {
  QV_sAudioData header;
  header.id = id;
  header.channel = channel;
  header.length = length;
  header.moment = (Clock::now() - AudioPlayer::SoundLength(length)).time_since_epoch().count();
  header.delay = std::chrono::duration_cast<Clock::duration>(kPictureDelay).count();
  return header;
}

// Chunk k of a feed: when the picture of the moment its sound was taken is
// shown, and when its sound was heard.
struct ChunkHeard {
  std::size_t chunk;
  Clock::time_point picture, heard;
  double Offset() const { return std::chrono::duration<double>(heard - picture).count(); }  // + behind
  bool InStep() const { return Offset() >= -kAheadSeconds && Offset() <= kBehindSeconds; }
};

inline Clock::time_point PictureOf(Clock::time_point sent) { return sent - AudioFeed::Period() + kPictureDelay; }

// The feed's late hand-overs, for the judge to weigh against the control.
inline void NoteLateHandOvers(ListeningRun& run, const AudioFeed& feed) {
  for (std::size_t k = 0; const auto sent = feed.SentAt(k); ++k)
    if (const auto late = feed.HandedOverLate(k))
      run.HandedOverLate(*sent, *sent + *late, PictureOf(*sent), AudioFeed::kThreadName,
                         "the feed handed chunk " + std::to_string(k) + " over " +
                             std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(*late).count()) +
                             " ms late");
}

// Where the picture a sound is weighed against comes from: the test's own
// schedule, or the screen (a window's paint).
enum class Picture { kScheduled, kShown };

// Sound behind its picture: the sound of that moment was missing from the
// end of its leeway until it was heard, a gap that the machine's holds may
// explain (a held sound server starves the sink, and the program drops the
// rest of a chunk that has come too late, so the sound of a moment can be
// lost up to the next chunk). Sound ahead of a scheduled picture is never
// the machine's: no hold makes sound sooner. Ahead of a picture on the
// screen it may be the picture that came late, held on its way: that
// picture was missing from the end of its leeway beside its sound until it
// was shown. Either gap is taken from a slice before the leeway's end, as
// the judge grants a gap a slice for reading the recording. `reading`: how
// long after its start the recording may tell a sound.
inline void CheckInStep(ListeningRun& run, const ChunkHeard& c, const std::string& name = "chunk",
                        double reading = kSliceSeconds, Picture picture = Picture::kScheduled) {
  const auto after = [](Clock::time_point t, double seconds) {
    return t + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)) - listening::kSlack;
  };
  const std::string what = name + " " + std::to_string(c.chunk) + " is heard " +
                           std::to_string(std::lround(c.Offset() * 1000)) + " ms after its picture";
  if (c.Offset() > kNoticedBehindSeconds + reading)
    run.CheckGap(false, after(c.picture, kNoticedBehindSeconds + reading), c.heard, what + ": behind it");
  if (c.Offset() >= -kAheadSeconds) return;
  if (picture == Picture::kScheduled)
    run.CheckWrong(false, c.heard, c.heard, what + ": ahead of it");
  else
    run.CheckGap(false, after(c.heard, kAheadSeconds), c.picture, what + ": ahead of it, its picture late");
}

}  // namespace in_step
