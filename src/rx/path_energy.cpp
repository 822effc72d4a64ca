// SPDX-License-Identifier: GPL-3.0-or-later
#include "rx/path_energy.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "common/constants.h"

namespace qvr {
namespace {

// A full turn. The reader's oscillators turn by the program's own constant;
// these phases only ever meet each other, so the true one serves.
constexpr double kTurn = 6.283185307179586;
// The coarse search's points either side of the path: a step of a quarter
// of a pixel rate at the usual span, as wide as half the main lobe of a
// four-pixel window's response, so the peak is never stepped over and the
// parabola a half step either side of the best point finds it.
constexpr int kCoarseSteps = 2;

}  // namespace

void BlockMixer::Reset(uint32_t blockSamples) {
  blockSamples_ = blockSamples;
  phase_ = 0.0;
  next_ = 0;
  started_ = false;
}

void BlockMixer::Mix(std::span<const float> samples, uint64_t startSample, double hz, double hzPerSecond,
                     std::vector<MixedBlock>& out) {
  if (started_ && startSample > next_) {
    // Across a gap the phase runs on at the frequency the frame starts at.
    phase_ = std::fmod(phase_ + kTurn * hz * static_cast<double>(startSample - next_) / kSampleRate, kTurn);
  }
  started_ = true;
  for (size_t done = 0; done + blockSamples_ <= samples.size(); done += blockSamples_) {
    const double middle = (static_cast<double>(done) + 0.5 * blockSamples_) / kSampleRate;
    const double blockHz = hz + hzPerSecond * middle;
    const double step = kTurn * blockHz / kSampleRate;
    const std::complex<double> rotate(std::cos(step), -std::sin(step));
    std::complex<double> turn(std::cos(phase_), -std::sin(phase_));
    std::complex<double> sum = 0.0;
    for (uint32_t k = 0; k < blockSamples_; ++k) {
      sum += static_cast<double>(samples[done + k]) * turn;
      turn *= rotate;
    }
    // The phase at the middle sample, where the block's sum is centred.
    const double half = step * (0.5 * static_cast<double>(blockSamples_) - 0.5);
    const double centre = phase_ + half;
    out.push_back(MixedBlock{sum, std::complex<double>(std::cos(centre), std::sin(centre)), blockHz,
                             startSample + done + blockSamples_ / 2});
    phase_ = std::fmod(phase_ + step * static_cast<double>(blockSamples_), kTurn);
  }
  next_ = startSample + samples.size() / blockSamples_ * blockSamples_;
}

PathFit FitPath(std::span<const MixedBlock> blocks, std::span<const double> pathHz, int windowBlocks, double spanHz,
                PathFitScratch& scratch) {
  const size_t n = blocks.size();
  if (n < static_cast<size_t>(windowBlocks) || windowBlocks <= 0) return {};
  // The blocks turned onto the path. The path's phase is carried as a turn
  // and moved on by its increment from block to block; the increment itself
  // changes by a fixed turn while the path moves steadily and the blocks'
  // spacing stays, so sines are taken only where that change changes.
  std::vector<std::complex<double>>& onPath = scratch.onPath;
  std::vector<double>& seconds = scratch.seconds;
  onPath.resize(n);
  seconds.resize(n);
  std::complex<double> pathTurn = 1.0;
  std::complex<double> incrementTurn = 1.0;
  std::complex<double> changeTurn = 1.0;
  double lastHz = 0.0;
  double lastIncrement = 0.0;
  double lastChange = std::numeric_limits<double>::quiet_NaN();
  double lastGap = std::numeric_limits<double>::quiet_NaN();
  for (size_t b = 0; b < n; ++b) {
    const double t = (static_cast<double>(blocks[b].middle) - static_cast<double>(blocks[0].middle)) / kSampleRate;
    const double hz = pathHz[b];
    if (b > 0) {
      const double gap = t - seconds[b - 1];
      const double increment = kTurn * 0.5 * (hz + lastHz) * gap;
      if (b > 1 && gap == lastGap) {
        const double change = increment - lastIncrement;
        if (change != lastChange) {
          changeTurn = std::complex<double>(std::cos(change), std::sin(change));
          lastChange = change;
        }
        incrementTurn *= changeTurn;
      } else {
        incrementTurn = std::complex<double>(std::cos(increment), std::sin(increment));
        lastChange = std::numeric_limits<double>::quiet_NaN();
      }
      pathTurn *= incrementTurn;
      lastIncrement = increment;
      lastGap = gap;
    }
    lastHz = hz;
    seconds[b] = t;
    onPath[b] = blocks[b].sum * blocks[b].phase * std::conj(pathTurn);
  }
  const size_t hop = static_cast<size_t>(std::max(1, windowBlocks / 4));
  std::vector<std::complex<double>>& prefix = scratch.prefix;
  prefix.resize(n + 1);
  const auto energyAt = [&](double offset) {
    // Each block turned by the offset over its time along the path; blocks a
    // block apart (nearly all) share one step of the turn.
    prefix[0] = 0.0;
    std::complex<double> turn(std::cos(kTurn * offset * seconds[0]), -std::sin(kTurn * offset * seconds[0]));
    const double usual = n > 1 ? seconds[1] - seconds[0] : 0.0;
    const std::complex<double> step(std::cos(kTurn * offset * usual), -std::sin(kTurn * offset * usual));
    for (size_t b = 0; b < n; ++b) {
      if (b > 0) {
        const double gap = seconds[b] - seconds[b - 1];
        if (std::abs(gap - usual) < 1e-9) {
          turn *= step;
        } else {
          turn = std::complex<double>(std::cos(kTurn * offset * seconds[b]), -std::sin(kTurn * offset * seconds[b]));
        }
      }
      prefix[b + 1] = prefix[b] + onPath[b] * turn;
    }
    double e = 0.0;
    for (size_t end = static_cast<size_t>(windowBlocks); end <= n; end += hop) {
      e += std::norm(prefix[end] - prefix[end - static_cast<size_t>(windowBlocks)]);
    }
    return e;
  };
  const double coarse = spanHz / kCoarseSteps;
  double bestOffset = 0.0;
  double best = -1.0;
  for (int k = -kCoarseSteps; k <= kCoarseSteps; ++k) {
    const double e = energyAt(k * coarse);
    if (e > best) {
      best = e;
      bestOffset = k * coarse;
    }
  }
  // A parabola through the peak and half a coarse step either side.
  const double h = 0.5 * coarse;
  const double left = energyAt(bestOffset - h);
  const double right = energyAt(bestOffset + h);
  const double curve = left - 2.0 * best + right;
  double offset = bestOffset;
  if (curve < 0.0) offset += std::clamp(0.5 * h * (left - right) / curve, -h, h);
  return PathFit{offset, std::max({best, left, right})};
}

}  // namespace qvr
