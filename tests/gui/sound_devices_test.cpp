// SPDX-License-Identifier: GPL-3.0-or-later
// The sound devices dialog: what it lists, what it remembers, and the one
// box when a remembered device is missing.
#include <QComboBox>

#include "app/log_menu.h"
#include "app/sound_devices_dialog.h"
#include "station/station.h"
#include "window_fixture.h"

namespace qvr {
namespace {

class SoundDevicesTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    WriteConfig("PA3XYZ NONE NONE");
    soundDevices.inputs = {{"mic_a", "Mic A"}, {"mic_b", ""}};
    soundDevices.outputs = {{"spk_a", "Speaker A"}};
  }
  static QStringList Items(const QComboBox* box) {
    QStringList items;
    for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
    return items;
  }
  size_t Boxes(const std::string& start) const {
    size_t n = 0;
    for (const auto& m : messages.shown) n += m.text.starts_with(start) ? 1 : 0;
    return n;
  }
};

TEST_F(SoundDevicesTest, ChoiceIsListedRememberedAndUsedAtTheNextStart) {
  MainWindowProbe w = Start();
  std::unique_ptr<SoundDevicesDialog> dialog(w.Log()->MakeSoundDevicesDialog());
  EXPECT_EQ(Items(dialog->inputBox), (QStringList{"desktop default", "Mic A", "mic_b"}));
  EXPECT_EQ(Items(dialog->outputBox), (QStringList{"desktop default", "Speaker A"}));
  EXPECT_EQ(dialog->Input(), "");
  dialog->inputBox->setCurrentIndex(2);
  dialog->outputBox->setCurrentIndex(1);
  w.Log()->ApplySoundDevices(dialog->Input(), dialog->Output());
  EXPECT_EQ(soundIn.chosenDevice, "mic_b");
  EXPECT_EQ(soundOut.chosenDevice, "spk_a");

  // A new window (the next start) chooses them before capture opens.
  dialog.reset();
  form.reset();
  soundIn.chosenDevice.clear();
  soundOut.chosenDevice.clear();
  soundDevices.inputs.clear();  // gone from the server meanwhile
  MainWindowProbe again = Start();
  EXPECT_EQ(soundIn.chosenDevice, "mic_b");
  EXPECT_EQ(soundOut.chosenDevice, "spk_a");
  dialog.reset(again.Log()->MakeSoundDevicesDialog());
  // Still chosen, listed as missing: opening the dialog changes nothing.
  EXPECT_EQ(Items(dialog->inputBox), (QStringList{"desktop default", "mic_b (missing)"}));
  EXPECT_EQ(dialog->Input(), "mic_b");
}

TEST_F(SoundDevicesTest, MissingDeviceFallsBackAndSaysSoOnce) {
  QSettings("QuillonVR", "QuillonVR").setValue("sound/input", "mic_gone");
  soundIn.chosenDeviceMissing = true;
  MainWindowProbe w = Start();
  ASSERT_TRUE(soundIn.OpenedDefaultInstead());
  for (int i = 0; i < 3; ++i) w.Log()->ClockTick();
  EXPECT_EQ(Boxes("The chosen sound input \"mic_gone\" is missing"), 1u);
  EXPECT_EQ(messages.shown.back().caption, "KORVA QuillonVR Program");
  EXPECT_TRUE(w.Core().Capture().IsOpen()) << "receiving goes on with the default";
}

}  // namespace
}  // namespace qvr
