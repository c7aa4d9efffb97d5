/*
 * Null-checked wrappers that forward a video window's sound calls to its QV_cWaveWnd, packing each
 * audio chunk's id, channel, length, moment and delay into a QV_sAudioData header.
 */
#include "window/wave_link.h"

#include "audio/QV_cWaveWnd.h"
#include "qv_messages.h"

namespace wave_link {

void SetAudioData(QV_cWaveWnd* wave, int windowId, int channel, const std::uint8_t* bytes, int length,
                  std::int64_t moment, std::int64_t delay) {
  if (!wave || !bytes || length <= 0) return;
  QV_sAudioData header;
  header.id = windowId;
  header.channel = channel;
  header.length = length;
  header.moment = moment;
  header.delay = delay;
  // The header is a local, so its address is valid only during this call.
  wave->SetAudioData(AsWParam(&header), AsLParam(bytes));
}

void StopSound(QV_cWaveWnd* wave) {
  if (wave) wave->StopSound(0, 1);
}

void SetFile(QV_cWaveWnd* wave) {
  if (wave) wave->SetFile();
}

void SetMute(QV_cWaveWnd* wave, int mute) {
  if (wave) wave->SetMute(mute);
}

std::optional<std::chrono::steady_clock::duration> StartLateness(QV_cWaveWnd* wave) {
  const AudioPlayer* player = wave ? wave->Player() : nullptr;
  // With no window or player, or when not playing or out of reach of the server, the result is a
  // zero duration, not nullopt: there is no start to wait for.
  if (!player || !player->IsPlaying() || !player->ServerInReach()) return std::chrono::steady_clock::duration{};
  return player->StartLateness();
}

}  // namespace wave_link
