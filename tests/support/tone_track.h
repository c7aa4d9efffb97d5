#pragma once
// Reads a recording of test tones: per slice, how loud it is and which steady
// pitch it carries (rising zero crossings, interpolated, so a slice of a few
// hundredths of a second tells tones 20 Hz apart); where sound starts after
// quiet; and where a steady tone jumps.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct ToneSlice {
  std::size_t start = 0;  // first sample
  std::size_t samples = 0;
  double rms = 0;
  // The slice's steady pitch; kSilent when it is quiet, kNoTone when it holds
  // no single steady tone (a change of tone, sound starting or stopping).
  double hertz = 0;

  static constexpr double kSilent = 0;
  static constexpr double kNoTone = -1;
};

// Slices of sliceSamples from sample `from` on; a slice quieter than
// silentRms counts as silence.
std::vector<ToneSlice> TrackTones(const std::vector<std::int16_t>& samples, int rate, std::size_t sliceSamples,
                                  std::size_t from = 0, double silentRms = 50);

// The index of the tone nearest to hertz when it lies within tolerance, else -1.
int ToneIndex(double hertz, const std::vector<double>& tones, double tolerance);

// Where sound (a sample louder than level) starts after at least quietSamples
// of quiet, from sample `from` on.
std::vector<std::size_t> FindOnsets(const std::vector<std::int16_t>& samples, int level, std::size_t quietSamples,
                                    std::size_t from = 0);

// Samples in [from, to) where a steady tone of the given pitch jumps: the
// sample departs from what its two predecessors predict for a sinusoid by more
// than `fraction` of the tone's peak (measured over the range).
std::vector<std::size_t> FindJumps(const std::vector<std::int16_t>& samples, int rate, double hertz,
                                   std::size_t from, std::size_t to, double fraction);

// Where a steady tone breaks in [from, to): each run of slices that do not
// carry it (within tolerance), and a slice's length at each jump, as sample
// ranges [first, end) in time order. Counted from the tone's first slice on
// when fromFirstTone (a tone takes a moment to start), else from `from`.
std::vector<std::pair<std::size_t, std::size_t>> FindToneBreaks(const std::vector<std::int16_t>& samples, int rate,
                                                                 std::size_t sliceSamples, double hertz,
                                                                 double tolerance, std::size_t from, std::size_t to,
                                                                 bool fromFirstTone);

// The slices as runs for a failure message: "[1.84 s] 550 Hz for 0.62 s" per
// run of slices with the same pitch (within tolerance), silence and no-tone
// runs named so; times from sample `origin`.
std::string DescribeTrack(const std::vector<ToneSlice>& slices, int rate, std::size_t origin = 0,
                          double tolerance = 3);
