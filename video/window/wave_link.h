#pragma once
// The video window's calls into its audio window, kept in one place.
#include <chrono>
#include <cstdint>
#include <optional>

class QV_cWaveWnd;

namespace wave_link {

// One frame's audio, tagged with the window id and channel it comes from;
// moment and delay as QV_sAudioData has them (moment 0: unknown).
void SetAudioData(QV_cWaveWnd* wave, int windowId, int channel, const std::uint8_t* bytes, int length,
                  std::int64_t moment = 0, std::int64_t delay = 0);
// Pause: the sound stops and its buffers are emptied.
void StopSound(QV_cWaveWnd* wave);
// Play on (file mode): the audio window takes whatever sound arrives again.
void SetFile(QV_cWaveWnd* wave);
void SetMute(QV_cWaveWnd* wave, int mute);
// How late a file's sound starts since it was last stopped; none while its
// start is still to come. Muted, stopped or without a sound server nothing
// is to come: 0.
std::optional<std::chrono::steady_clock::duration> StartLateness(QV_cWaveWnd* wave);

}  // namespace wave_link
