// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <complex>

namespace qvr {

// Refines a coarse frequency track to a fraction of a bin for the coherent
// pixel measurement. Within a stroke the sender keeps the tone's phase, so
// the correlation of one pixel with the tone turns by 2 pi x error x pixel
// time against the pixel before: the product of the newest pixel with the
// conjugate of the one before points at the frequency error, and weighs
// itself by the energy, so blank pixels add only noise of zero mean. A leaky
// sum of these products, turned along as the measuring frequency moves, gives
// the error relative to the frequency measured at last; the refined frequency
// leans from the coarse one towards it as far as the sum stands above noise.
class FineFrequency {
 public:
  // pixelSeconds: the time between the two pixels of a product;
  // memoryFrames: the time constant of the sum, in products;
  // maxCorrectionHz: how far the refined frequency may lie from the coarse
  // one (beyond it the sum starts afresh, as after a jump of the track).
  void Reset(double pixelSeconds, double memoryFrames, double maxCorrectionHz);

  // The frequency to measure at now, for the coarse track `coarseHz` drifting
  // at `hzPerSecond`, `frameSeconds` after the last call.
  double Refine(double coarseHz, double hzPerSecond, double frameSeconds);

  // After measuring at the frequency Refine returned: the newest pixel's
  // correlation times the conjugate of the one before, over a pixel's noise
  // energy.
  void Add(std::complex<double> pixelPair);

 private:
  double pixelSeconds_ = 0.0;
  double decay_ = 0.0;
  double maxCorrection_ = 0.0;
  double noiseVariance_ = 1.0;  // of the sum over noise alone
  std::complex<double> sum_ = 0.0;
  double lastHz_ = 0.0;
  bool started_ = false;
};

}  // namespace qvr
