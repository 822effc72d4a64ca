// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <gtest/gtest.h>

#include <memory>

#include "harness/pulse_harness.h"
#include "harness/shared_audio_thread.h"

namespace qvr {
namespace {
AudioThread* gAudioThread = nullptr;
}  // namespace

AudioThread& SharedAudioThread() { return *gAudioThread; }

}  // namespace qvr

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  qvr::test::PulseHarness::Install();
  // Created before any test touches Qt Multimedia; gone after the last one.
  auto audioThread = std::make_unique<qvr::AudioThread>();
  qvr::gAudioThread = audioThread.get();
  const int result = RUN_ALL_TESTS();
  qvr::gAudioThread = nullptr;
  audioThread.reset();
  return result;
}
