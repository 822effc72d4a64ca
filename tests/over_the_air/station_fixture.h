// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QTest>

#include <memory>

#include "app/main_window.h"
#include "harness/config_work_dir.h"
#include "harness/main_window_probe.h"
#include "harness/pulse_harness.h"
#include "platform/fake/fake_help_opener.h"
#include "platform/fake/fake_message_box.h"
#include "platform/fake/fake_serial_line.h"
#include "platform/pulse/pulse_device_catalog.h"
#include "platform/pulse/pulse_sound_input.h"
#include "platform/pulse/pulse_sound_output.h"
#include "platform/utc_clock.h"

namespace qvr {

// A test station: a window with the real sound devices and a fake serial line,
// activated before use.
struct TestStation {
  TestStation() {
    form = std::make_unique<MainWindow>(WindowServices{messages, help, soundIn, soundOut, serial, soundDevices, clock});
    form->show();
    activated = QTest::qWaitFor([this] { return form->Activated(); }, 5000);
  }
  ~TestStation() { form.reset(); }
  MainWindowProbe Window() const { return MainWindowProbe(*form); }

  FakeMessageBox messages;
  FakeHelpOpener help;
  PulseSoundInput soundIn;
  PulseSoundOutput soundOut;
  FakeSerialLine serial;
  PulseDeviceCatalog soundDevices;
  SystemUtcClock clock;
  std::unique_ptr<MainWindow> form;
  bool activated = false;
};

// Runs each test in a fresh working directory holding a configuration with a
// callsign and no PTT port, against the private sound server.
class RealStationTest : public test::PulseTest {
 protected:
  void SetUp() override {
    PulseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    workDir = std::make_unique<test::ConfigWorkDir>("PA3XYZ NONE NONE");
    ASSERT_TRUE(workDir->Ready());
  }
  void TearDown() override { workDir.reset(); }

  std::unique_ptr<test::ConfigWorkDir> workDir;
};

}  // namespace qvr
