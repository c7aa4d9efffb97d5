/*
 * Splits a 16-bit recording into fixed slices and gives each one its RMS loudness and a steady
 * pitch, taken from the spacing of rising zero crossings. From the same samples it also finds
 * where sound starts after quiet, and where a known tone departs from a sinusoid. FindToneBreaks
 * joins the two readings: slices that do not carry the tone, and the sinusoid jumps, merged into
 * sample ranges. DescribeTrack turns the slices into runs for a failure message. No state is kept
 * between calls.
 */
#include "tone_track.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>

namespace {

// Periods of one steady tone differ by less than this share of their median
// (the coder's noise moves a crossing by a fraction of a sample).
constexpr double kPeriodSpread = 0.15;
// Four crossings give three periods, the fewest for which a median can judge steadiness.
constexpr std::size_t kMinCrossings = 4;

double SliceRms(const std::int16_t* x, std::size_t n) {
  double sum = 0;
  for (std::size_t i = 0; i < n; ++i) sum += double(x[i]) * x[i];
  // An empty slice gives 0, which TrackTones reads as silence for any positive silentRms.
  return n ? std::sqrt(sum / double(n)) : 0;
}

// Rising zero crossings, at fractional sample positions.
std::vector<double> RisingCrossings(const std::int16_t* x, std::size_t n) {
  std::vector<double> at;
  for (std::size_t i = 1; i < n; ++i) {
    // The crossing is interpolated linearly between the two samples. For example, -100 then 300
    // gives i-1 + 100/400 = i-0.75. The divisor is never zero, since x[i] >= 0 > x[i-1].
    if (x[i - 1] < 0 && x[i] >= 0) at.push_back(double(i - 1) + double(-x[i - 1]) / double(x[i] - x[i - 1]));
  }
  return at;
}

double SteadyPitch(const std::int16_t* x, std::size_t n, int rate) {
  const std::vector<double> crossings = RisingCrossings(x, n);
  if (crossings.size() < kMinCrossings) return ToneSlice::kNoTone;
  std::vector<double> periods;
  for (std::size_t i = 1; i < crossings.size(); ++i) periods.push_back(crossings[i] - crossings[i - 1]);
  std::vector<double> sorted = periods;
  // With an even count of periods, this takes the upper of the two middle ones.
  std::nth_element(sorted.begin(), sorted.begin() + std::ptrdiff_t(sorted.size() / 2), sorted.end());
  const double median = sorted[sorted.size() / 2];
  for (double p : periods)
    if (std::abs(p - median) > kPeriodSpread * median) return ToneSlice::kNoTone;
  // A tone that starts or stops inside the slice leaves a part without crossings.
  const double covered = crossings.back() - crossings.front();
  // Take 400 Hz at 8000 samples per second: the median period is 20 samples. A 400-sample slice
  // whose crossings cover less than 350 samples leaves a stretch without crossings, so the tone
  // was absent for part of it.
  if (double(n) - covered > 2.5 * median) return ToneSlice::kNoTone;
  // The pitch is periods per covered sample, times the rate. For example, 19 periods over 380
  // samples at 8000 gives 400 Hz.
  return double(rate) * double(periods.size()) / covered;
}

}  // namespace

std::vector<ToneSlice> TrackTones(const std::vector<std::int16_t>& samples, int rate, std::size_t sliceSamples,
                                  std::size_t from, double silentRms) {
  std::vector<ToneSlice> slices;
  // A tail shorter than a slice is dropped, and a slice length of 0 yields no slices.
  for (std::size_t start = from; sliceSamples > 0 && start + sliceSamples <= samples.size(); start += sliceSamples) {
    ToneSlice slice;
    slice.start = start;
    slice.samples = sliceSamples;
    slice.rms = SliceRms(samples.data() + start, sliceSamples);
    // A slice below silentRms is not given a pitch at all.
    slice.hertz = slice.rms < silentRms ? ToneSlice::kSilent : SteadyPitch(samples.data() + start, sliceSamples, rate);
    slices.push_back(slice);
  }
  return slices;
}

int ToneIndex(double hertz, const std::vector<double>& tones, double tolerance) {
  int best = -1;
  for (std::size_t i = 0; i < tones.size(); ++i) {
    const double off = std::abs(hertz - tones[i]);
    // On a tie the earlier tone stays, since only a strictly smaller offset replaces it.
    if (off <= tolerance && (best < 0 || off < std::abs(hertz - tones[std::size_t(best)]))) best = int(i);
  }
  return best;
}

std::vector<std::size_t> FindOnsets(const std::vector<std::int16_t>& samples, int level, std::size_t quietSamples,
                                    std::size_t from) {
  std::vector<std::size_t> onsets;
  std::size_t quiet = 0;
  for (std::size_t i = from; i < samples.size(); ++i) {
    if (std::abs(int(samples[i])) > level) {
      // The quiet count starts at zero at `from`, so a loud sample right there is an onset only
      // when quietSamples is 0. With 0, every loud sample is an onset.
      if (quiet >= quietSamples) onsets.push_back(i);
      quiet = 0;
    } else {
      ++quiet;
    }
  }
  return onsets;
}

std::vector<std::size_t> FindJumps(const std::vector<std::int16_t>& samples, int rate, double hertz,
                                   std::size_t from, std::size_t to, double fraction) {
  to = std::min(to, samples.size());
  std::vector<std::size_t> jumps;
  // Each prediction needs the two samples before it, so fewer than three samples give none.
  if (from + 2 >= to) return jumps;
  int peak = 0;
  for (std::size_t i = from; i < to; ++i) peak = std::max(peak, std::abs(int(samples[i])));
  // For a sinusoid x[n] = 2 cos(w) x[n-1] - x[n-2].
  const double twoCos = 2 * std::cos(2 * std::numbers::pi * hertz / rate);
  for (std::size_t i = from + 2; i < to; ++i) {
    const double predicted = twoCos * samples[i - 1] - samples[i - 2];
    // When the range is silent the peak is 0, so any departure from the prediction counts as a
    // jump.
    if (std::abs(samples[i] - predicted) > fraction * peak) jumps.push_back(i);
  }
  return jumps;
}

std::vector<std::pair<std::size_t, std::size_t>> FindToneBreaks(const std::vector<std::int16_t>& samples, int rate,
                                                                 std::size_t sliceSamples, double hertz,
                                                                 double tolerance, std::size_t from, std::size_t to,
                                                                 bool fromFirstTone) {
  to = std::min(to, samples.size());
  std::vector<std::pair<std::size_t, std::size_t>> breaks;
  const auto carries = [&](const ToneSlice& s) { return std::abs(s.hertz - hertz) <= tolerance; };
  // The slices run past `to`; the loop below stops at the last slice that ends by `to`.
  const auto slices = TrackTones(samples, rate, sliceSamples, from);
  auto s = slices.begin();
  if (fromFirstTone) s = std::find_if(slices.begin(), slices.end(), carries);
  // When fromFirstTone is set and no slice carries the tone, there are no breaks.
  if (s == slices.end()) return breaks;
  const std::size_t begun = s->start;
  for (; s != slices.end() && s->start + s->samples <= to; ++s) {
    if (carries(*s)) continue;
    if (!breaks.empty() && breaks.back().second == s->start)
      breaks.back().second += s->samples;
    else
      breaks.emplace_back(s->start, s->start + s->samples);
  }
  // Jumps are searched from the first slice the count starts at, and each is widened to one
  // slice's length.
  for (std::size_t at : FindJumps(samples, rate, hertz, begun, to, 0.3)) breaks.emplace_back(at, at + sliceSamples);
  std::sort(breaks.begin(), breaks.end());
  // A silence jumps where it starts and ends: breaks closer than a slice
  // are one.
  std::vector<std::pair<std::size_t, std::size_t>> merged;
  for (const auto& b : breaks) {
    // With 160-sample slices, a break ending at 1600 and a jump at 1750 merge, since 1750 <= 1760.
    if (!merged.empty() && b.first <= merged.back().second + sliceSamples)
      merged.back().second = std::max(merged.back().second, b.second);
    else
      merged.push_back(b);
  }
  return merged;
}

std::string DescribeTrack(const std::vector<ToneSlice>& slices, int rate, std::size_t origin, double tolerance) {
  std::string text;
  auto name = [](double hz) {
    if (hz == ToneSlice::kSilent) return std::string("silence");
    if (hz == ToneSlice::kNoTone) return std::string("no tone");
    return std::to_string(std::lround(hz)) + " Hz";
  };
  // The silence and no-tone values match only themselves. Each run is compared with its first
  // slice, so a slow drift can stay in one run.
  auto same = [tolerance](double a, double b) { return a <= 0 || b <= 0 ? a == b : std::abs(a - b) <= tolerance; };
  for (std::size_t i = 0; i < slices.size();) {
    std::size_t end = i + 1;
    while (end < slices.size() && same(slices[end].hertz, slices[i].hertz)) ++end;
    const std::size_t stop = slices[end - 1].start + slices[end - 1].samples;
    char line[96];
    // Times are counted from `origin`, so a slice before it shows a negative time.
    std::snprintf(line, sizeof line, "[%.2f s] %s for %.2f s\n", (double(slices[i].start) - double(origin)) / rate,
                  name(slices[i].hertz).c_str(), double(stop - slices[i].start) / rate);
    text += line;
    i = end;
  }
  return text;
}
