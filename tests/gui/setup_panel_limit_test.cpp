// SPDX-License-Identifier: GPL-3.0-or-later
// The set-up panel's OK with a callsign too long for the file the program
// reads back: refused, nothing written, the panel left open as typed.
#include <QFile>
#include <QFrame>
#include <QPlainTextEdit>
#include <QTextCursor>

#include "app/radio_group.h"
#include "station/station.h"
#include "station/station_config.h"
#include "window_fixture.h"

namespace qvr {
namespace {

TEST_F(WindowTest, SetUpOkRefusesACallsignTooLongToReadBackAndKeepsThePanelOpen) {
  WriteConfig("XYZ COM1 COM1");
  const MainWindowProbe f = Start();
  serial.calls.clear();
  f.Click("setUpAction");
  // As long as the read limit: with OK's " COM2 COM2" the file would not fit.
  const QString huge(static_cast<qsizetype>(kConfigReadLimit), 'K');
  f.Box("callsignBox")->setPlainText(huge);
  f.Box("callsignBox")->moveCursor(QTextCursor::End);
  f.Group("pttPortGroup")->SetItemIndex(1);
  f.Click("setupOkButton");

  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text,
            "The callsign is too long: KORVTONE.INI would be longer than the 64 KiB the program reads. Nothing was "
            "saved.");
  EXPECT_TRUE(f.Find<QFrame>("setupPanel")->isVisible());
  EXPECT_TRUE(f.Find<QFrame>("setupPanel")->isEnabled());
  EXPECT_TRUE(f.Box("callsignBox")->toPlainText() == huge);
  QFile config(workDir.filePath("KORVTONE.INI"));
  ASSERT_TRUE(config.open(QIODevice::ReadOnly));
  EXPECT_EQ(config.readAll(), "XYZ COM1 COM1");
  EXPECT_EQ(f.Core().Settings().callsign, "XYZ");
  EXPECT_TRUE(serial.calls.empty());

  // A shorter callsign then goes through and closes the panel.
  f.Box("callsignBox")->setPlainText("PA3XYZ");
  f.Box("callsignBox")->moveCursor(QTextCursor::End);
  f.Click("setupOkButton");
  EXPECT_FALSE(f.Find<QFrame>("setupPanel")->isVisible());
  EXPECT_EQ(f.Core().Settings().callsign, "PA3XYZ");
  EXPECT_EQ(f.Core().Settings().pttPort, "COM2");
}

}  // namespace
}  // namespace qvr
