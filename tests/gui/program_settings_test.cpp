// SPDX-License-Identifier: GPL-3.0-or-later
// The program's own settings file: what earlier versions wrote reads back
// the same, and writing gives the same keys and values.
#include "app/program_settings.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <map>

namespace qvr {
namespace {

// ~/.config/QuillonVR/QuillonVR.conf of an operator who chose everything.
constexpr const char* kStoredFile = R"([log]
archive=true
folder=/home/op/Pictures/QuillonVR

[ptt]
gpio=5
hidrawPath=/dev/hidraw2
method=hamlib-cat
rigModel=2
rigPort=localhost:4532
rigSpeed=9600

[receiver]
capture-hz=500
tracking=true

[sound]
input=radio_in
output=radio_out

[window]
readText=true
)";

const PttSettings kStoredPtt{PttMethod::HamlibCat, 2, "localhost:4532", 9600, "/dev/hidraw2", 5};

class ProgramSettingsTest : public ::testing::Test {
 protected:
  // The store lives in this test program's own settings folder.
  void SetUp() override { QSettings("QuillonVR", "QuillonVR").clear(); }
  void TearDown() override { QSettings("QuillonVR", "QuillonVR").clear(); }

  static QString FileName() { return QSettings("QuillonVR", "QuillonVR").fileName(); }
  static void PutFile(const QByteArray& text) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(FileName()).path()));
    QFile file(FileName());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(text), text.size());
  }
  // Every key of an INI file with its value as text.
  static std::map<QString, QString> KeysOf(const QString& fileName) {
    QSettings file(fileName, QSettings::IniFormat);
    std::map<QString, QString> keys;
    for (const QString& key : file.allKeys()) keys[key] = file.value(key).toString();
    return keys;
  }
};

TEST_F(ProgramSettingsTest, AnEmptyStoreReadsAsTheDefaults) {
  EXPECT_EQ(ProgramSettings::Receiver(), ReceiverKind::PeakScan);
  EXPECT_EQ(ProgramSettings::CaptureHalfRange(), 300.0f);
  EXPECT_FALSE(ProgramSettings::ReadTextShown());
  EXPECT_FALSE(ProgramSettings::ArchiveOn());
  EXPECT_TRUE(ProgramSettings::LogFolder().endsWith("/QuillonVR")) << ProgramSettings::LogFolder().toStdString();
  EXPECT_EQ(ProgramSettings::InputDevice().toStdString(), "");
  EXPECT_EQ(ProgramSettings::OutputDevice().toStdString(), "");
  EXPECT_EQ(ProgramSettings::Ptt(), PttSettings{});
}

TEST_F(ProgramSettingsTest, AStoredFileReadsBack) {
  PutFile(kStoredFile);
  EXPECT_EQ(ProgramSettings::Receiver(), ReceiverKind::Tracking);
  EXPECT_EQ(ProgramSettings::CaptureHalfRange(), 500.0f);
  EXPECT_TRUE(ProgramSettings::ReadTextShown());
  EXPECT_TRUE(ProgramSettings::ArchiveOn());
  EXPECT_EQ(ProgramSettings::LogFolder().toStdString(), "/home/op/Pictures/QuillonVR");
  EXPECT_EQ(ProgramSettings::InputDevice().toStdString(), "radio_in");
  EXPECT_EQ(ProgramSettings::OutputDevice().toStdString(), "radio_out");
  EXPECT_EQ(ProgramSettings::Ptt(), kStoredPtt);

  // An unknown method keys by the serial lines; the fields stay.
  PutFile(QByteArray(kStoredFile).replace("method=hamlib-cat", "method=carrier-pigeon"));
  PttSettings serial = kStoredPtt;
  serial.method = PttMethod::SerialLines;
  EXPECT_EQ(ProgramSettings::Ptt(), serial);

  // A capture range the menu does not offer reads as the default.
  PutFile(QByteArray(kStoredFile).replace("capture-hz=500", "capture-hz=700"));
  EXPECT_EQ(ProgramSettings::CaptureHalfRange(), 300.0f);
}

TEST_F(ProgramSettingsTest, WritingGivesTheSameKeysAndValues) {
  ProgramSettings::SetReceiver(ReceiverKind::Tracking);
  ProgramSettings::SetCaptureHalfRange(500.0f);
  ProgramSettings::SetReadTextShown(true);
  ProgramSettings::SetArchiveOn(true);
  ProgramSettings::SetLogFolder("/home/op/Pictures/QuillonVR");
  ProgramSettings::SetInputDevice("radio_in");
  ProgramSettings::SetOutputDevice("radio_out");
  ProgramSettings::SetPtt(kStoredPtt);
  const std::map<QString, QString> written = KeysOf(FileName());

  PutFile(kStoredFile);
  EXPECT_EQ(written, KeysOf(FileName()));
}

// Stacking's three keys: a period not offered reads as off, a clock error out
// of range or not a number as none (estimated).
TEST_F(ProgramSettingsTest, StackingReadsBackAndWhatIsNotOfferedReadsAsTheDefault) {
  EXPECT_EQ(ProgramSettings::Stacking(), StackingChoice{});
  for (const StackingChoice& c : {StackingChoice{true, 0.0, std::nullopt}, StackingChoice{true, 600.0, -12.5},
                                  StackingChoice{false, 120.0, 40.0}}) {
    ProgramSettings::SetStacking(c);
    EXPECT_EQ(ProgramSettings::Stacking(), c);
  }
  QSettings store("QuillonVR", "QuillonVR");
  EXPECT_EQ(store.value("receiver/stack-clock-ppm").toString(), "40");
  ProgramSettings::SetStacking({true, 60.0, std::nullopt});
  store.setValue("receiver/stack-period-s", 90);
  EXPECT_EQ(ProgramSettings::Stacking(), StackingChoice{});
  store.setValue("receiver/stack-period-s", 60);
  for (const char* ppm : {"20000", "fast", ""}) {
    store.setValue("receiver/stack-clock-ppm", ppm);
    EXPECT_EQ(ProgramSettings::Stacking(), (StackingChoice{true, 60.0, std::nullopt})) << ppm;
  }
}

}  // namespace
}  // namespace qvr
