// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app/form1.h"
#include "harness/pulse_harness.h"
#include "platform/fake/fake_help_opener.h"
#include "platform/fake/fake_message_box.h"
#include "platform/fake/fake_serial_line.h"
#include "platform/pulse/pulse_sound_input.h"
#include "platform/pulse/pulse_sound_output.h"

namespace qvr {

// A station: a window with the real sound devices and a fake serial line,
// activated before use.
struct Station {
  Station() {
    form = std::make_unique<TForm1>(WindowServices{messages, help, soundIn, soundOut, serial});
    form->show();
    activated = QTest::qWaitFor([this] { return form->Activated(); }, 5000);
  }
  ~Station() { form.reset(); }

  FakeMessageBox messages;
  FakeHelpOpener help;
  PulseSoundInput soundIn;
  PulseSoundOutput soundOut;
  FakeSerialLine serial;
  std::unique_ptr<TForm1> form;
  bool activated = false;
};

// Runs each test in a fresh working directory holding a configuration with a
// callsign and no PTT port, against the private sound server.
class RealStationTest : public test::PulseTest {
 protected:
  void SetUp() override {
    PulseTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(workDir.isValid());
    previousDir = QDir::currentPath();
    QDir::setCurrent(workDir.path());
    QFile config("KORVTONE.INI");
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("PA3XYZ NONE NONE");
  }
  void TearDown() override {
    if (!previousDir.isEmpty()) QDir::setCurrent(previousDir);
  }

  QTemporaryDir workDir;
  QString previousDir;
};

}  // namespace qvr
