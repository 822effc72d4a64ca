// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <gtest/gtest.h>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "app/main_window.h"
#include "harness/main_window_probe.h"
#include "platform/fake/fake_help_opener.h"
#include "platform/fake/fake_message_box.h"
#include "platform/fake/fake_serial_line.h"
#include "platform/fake/fake_sound.h"
#include "platform/fake/fake_utc_clock.h"

namespace qvr {

// A window with fake devices, started in a fresh working directory (so that
// KORVTONE.INI is whatever the test writes there).
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(workDir.isValid());
    // Each test starts from the program's defaults (the settings live in the
    // test folder of the desktop's settings store).
    QSettings("QuillonVR", "QuillonVR").clear();
    previousDir = QDir::currentPath();
    QDir::setCurrent(workDir.path());
  }
  void TearDown() override {
    form.reset();
    QDir::setCurrent(previousDir);
  }

  // Writes the configuration file into the working directory.
  void WriteConfig(const QByteArray& content) {
    QFile file(workDir.filePath("KORVTONE.INI"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
  }

  // Creates, shows and activates the window.
  MainWindowProbe Start() {
    form = std::make_unique<MainWindow>(WindowServices{messages, help, soundIn, soundOut, serial, soundDevices, clock});
    form->show();
    EXPECT_TRUE(QTest::qWaitFor([this] { return form->Activated(); }, 2000));
    QApplication::processEvents();
    return MainWindowProbe(*form);
  }

  QTemporaryDir workDir;
  QString previousDir;
  FakeMessageBox messages;
  FakeHelpOpener help;
  FakeSoundInput soundIn;
  FakeSoundOutput soundOut;
  FakeSerialLine serial;
  FakeSoundDeviceCatalog soundDevices;
  FakeUtcClock clock;
  std::unique_ptr<MainWindow> form;
};

}  // namespace qvr
