// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <gtest/gtest.h>

#include <memory>

#include "faults/fault_audio_thread.h"
#include "harness/pulse_harness.h"

namespace qvr {
namespace {
AudioThread* gAudioThread = nullptr;
}  // namespace
AudioThread& FaultAudioThread() { return *gAudioThread; }
}  // namespace qvr

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  qvr::test::PulseHarness::Install();
  // Before any test touches Qt Multimedia, and gone after the last one: the
  // program's own order (see PlatformServices).
  auto audioThread = std::make_unique<qvr::AudioThread>();
  qvr::gAudioThread = audioThread.get();
  const int result = RUN_ALL_TESTS();
  qvr::gAudioThread = nullptr;
  audioThread.reset();
  return result;
}
