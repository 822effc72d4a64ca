// SPDX-License-Identifier: GPL-3.0-or-later
// The window's sound device choice against the private sound server: a second
// sink is offered, chosen, remembered, and then unloaded.
#include <gtest/gtest.h>
#include <QComboBox>
#include <QPushButton>
#include <QSettings>
#include <QTest>

#include <cstdio>
#include <string>

#include "app/log_menu.h"
#include "app/sound_devices_dialog.h"
#include "over_the_air/station_fixture.h"
#include "station/station.h"

namespace qvr {
namespace {

constexpr const char* kSecondSink = "qvr_second_sink";

// Loads a second null sink; returns its module index, or -1.
int LoadSecondSink() {
  const std::string command = std::string("pactl load-module module-null-sink sink_name=") + kSecondSink +
                              " sink_properties=device.description=QvrSecondSink 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  int index = -1;
  if (std::fscanf(pipe, "%d", &index) != 1) index = -1;
  pclose(pipe);
  return index;
}

class SoundDeviceChoiceTest : public RealStationTest {};

TEST_F(SoundDeviceChoiceTest, ChosenSinkIsRememberedAndAGoneOneFallsBackOnce) {
  QSettings("QuillonVR", "QuillonVR").clear();
  const int module = LoadSecondSink();
  ASSERT_GE(module, 0) << "pactl could not load a second sink";
  {
    TestStation station;
    ASSERT_TRUE(station.activated);
    std::unique_ptr<SoundDevicesDialog> dialog(station.Window().Log()->MakeSoundDevicesDialog());
    const int second = dialog->outputBox->findData(QString(kSecondSink));
    ASSERT_GT(second, 0) << "the second sink is not offered";
    EXPECT_EQ(dialog->outputBox->itemText(0), "desktop default");
    EXPECT_EQ(dialog->outputBox->itemText(second), "QvrSecondSink");
    dialog->outputBox->setCurrentIndex(second);
    station.Window().Log()->ApplySoundDevices(dialog->Input(), dialog->Output());
  }
  EXPECT_EQ(QSettings("QuillonVR", "QuillonVR").value("sound/output").toString(), kSecondSink);
  ASSERT_TRUE(test::Pactl({"unload-module", std::to_string(module)}));

  // The next start chooses the remembered sink; it is gone, so transmitting
  // opens the default, and the window says so once.
  TestStation station;
  ASSERT_TRUE(station.activated);
  for (int round = 0; round < 2; ++round) {
    station.Window().Button("txButton")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return station.Window().Core().View().transmitting; }, 2000));
    EXPECT_TRUE(station.soundOut.IsOpen());
    EXPECT_TRUE(station.soundOut.OpenedDefaultInstead());
    station.Window().Log()->ClockTick();
    station.Window().Button("txButton")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !station.Window().Core().View().transmitting; }, 2000));
  }
  size_t told = 0;
  for (const auto& m : station.messages.shown)
    told += m.text.find("sound output \"qvr_second_sink\" is missing") != std::string::npos;
  EXPECT_EQ(told, 1u);
}

}  // namespace
}  // namespace qvr
