// SPDX-License-Identifier: GPL-3.0-or-later
// The set-up panel: callsign and PTT port, KORVTONE.INI, the port reopened.
#include <QAction>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

#include "app/radio_group.h"
#include "station/station.h"
#include "window_fixture.h"

namespace qvr {
namespace {

// Works the set-up panel through the window's own controls, then looks at what came out of it:
// KORVTONE.INI on disk, the settings in the station core, the recorded serial calls and the
// recorded message boxes. Where a test needs a certain file it writes it before Start(), because
// the window reads its settings and opens the port there. The recorders keep adding up, so a test
// clears them before the step it wants to look at alone.
class SetupPanelTest : public WindowTest {
 protected:
  QByteArray ConfigFile() {
    QFile file(workDir.filePath("KORVTONE.INI"));
    // The marker keeps a file that cannot be opened apart from one that is there but empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }
  // Types the callsign box's text, leaves the caret at `caret`, picks an item
  // and presses OK.
  void Confirm(const MainWindowProbe& f, const QString& text, int caret, int item) {
    f.Click("setUpAction");
    f.Box("callsignBox")->setPlainText(text);
    // setPlainText puts the caret back at the start, so the caret is placed after the text. OK
    // inserts the port text at the caret, which makes its position part of the input. textCursor()
    // hands out a copy, and setTextCursor is what moves the real caret.
    QTextCursor cursor = f.Box("callsignBox")->textCursor();
    cursor.setPosition(caret);
    f.Box("callsignBox")->setTextCursor(cursor);
    f.Group("pttPortGroup")->SetItemIndex(item);
    f.Click("setupOkButton");
  }
};

TEST_F(SetupPanelTest, OkWritesTheFileAndReadsItBack) {
  struct Case {
    const char* name;
    QString text;
    int caret;
    int item;
    QByteArray file;
    std::string callsign;
    std::string port;
  };
  // OK inserts a blank, the port, a blank and the port again at the caret, and the settings are
  // then read back from the result by words. "ABCD" with the caret at 2 becomes "AB COM1 COM1CD":
  // first word AB, second COM1. A lone blank gives a file whose first word is already the port, so
  // the callsign reads COM1. No item picked counts as NONE.
  const Case cases[] = {
      {"empty box", "", 0, 1, "NOCALL  COM2 COM2", "NOCALL", "COM2"},
      {"lower case kept", "pa3xyz", 6, 4, "pa3xyz NONE NONE", "pa3xyz", "NONE"},
      {"caret in the middle", "ABCD", 2, 0, "AB COM1 COM1CD", "AB", "COM1"},
      {"single blank", " ", 1, 0, "  COM1 COM1", "COM1", "COM1"},
      {"no item", "K1ABC", 5, -1, "K1ABC NONE NONE", "K1ABC", "NONE"},
  };
  MainWindowProbe f = Start();
  for (const Case& c : cases) {
    Confirm(f, c.text, c.caret, c.item);
    EXPECT_EQ(ConfigFile(), c.file) << c.name;
    EXPECT_EQ(f.Core().Settings().callsign, c.callsign) << c.name;
    EXPECT_EQ(f.Core().Settings().pttPort, c.port) << c.name;
    EXPECT_FALSE(f.Find<QFrame>("setupPanel")->isVisible()) << c.name;
    EXPECT_EQ(f.Window().focusWidget(), f.Box("sendBox")) << c.name;
  }
}

TEST_F(SetupPanelTest, OkReopensOrClosesThePort) {
  WriteConfig("PA3XYZ COM1 COM1");
  MainWindowProbe f = Start();
  // Opening the port is followed at once by dropping its lines, so the transmitter is not keyed by
  // the opening.
  EXPECT_EQ(serial.calls, (std::vector<std::string>{"open COM1", "lines off"}));
  serial.calls.clear();
  Confirm(f, "PA3XYZ", 6, 0);  // the same port: closed, then opened again
  EXPECT_EQ(serial.calls, (std::vector<std::string>{"close", "open COM1", "lines off"}));
  serial.calls.clear();
  Confirm(f, "PA3XYZ", 6, 4);  // NONE: closed, and Tx ON keys nothing
  EXPECT_EQ(serial.calls, (std::vector<std::string>{"close"}));
  // To transmit and back: with no port open neither switch may add a serial call.
  f.Click("txButton");
  f.Click("txButton");
  EXPECT_EQ(serial.calls, (std::vector<std::string>{"close"}));
}

TEST_F(SetupPanelTest, CancelChangesNothingAndSetUpShowsTheStoredSettings) {
  WriteConfig("PA3XYZ COM3 COM3");
  MainWindowProbe f = Start();
  f.Click("setUpAction");
  EXPECT_TRUE(f.Find<QFrame>("setupPanel")->isVisible());
  EXPECT_EQ(f.Box("callsignBox")->toPlainText(), "PA3XYZ");
  EXPECT_EQ(f.Group("pttPortGroup")->ItemIndex(), 2);
  f.Box("callsignBox")->setPlainText("OTHER");
  f.Group("pttPortGroup")->SetItemIndex(0);
  f.Click("setupCancelButton");
  EXPECT_FALSE(f.Find<QFrame>("setupPanel")->isVisible());
  EXPECT_EQ(ConfigFile(), "PA3XYZ COM3 COM3");
  // The panel is filled from the stored settings when opened, so the edits dropped by Cancel do
  // not come back.
  f.Click("setUpAction");
  EXPECT_EQ(f.Box("callsignBox")->toPlainText(), "PA3XYZ");
  EXPECT_EQ(f.Group("pttPortGroup")->ItemIndex(), 2);
}

TEST_F(SetupPanelTest, AHandEditedDevicePathSurvivesOk) {
  WriteConfig("PA3XYZ /dev/ttyUSB0 /dev/ttyUSB0\n");
  MainWindowProbe f = Start();
  f.Click("setUpAction");
  // The five standard items have indexes 0 to 4; a stored port that is none of them is added as a
  // sixth, at index 5, and selected.
  ASSERT_EQ(f.Group("pttPortGroup")->ItemCount(), 6);
  EXPECT_EQ(f.Group("pttPortGroup")->ItemCaption(5), "/dev/ttyUSB0");
  EXPECT_EQ(f.Group("pttPortGroup")->ItemIndex(), 5);
  // OK is pressed without touching the caret, so SetUp itself must have left it behind the
  // callsign, or the port would land in front of it.
  f.Click("setupOkButton");
  EXPECT_EQ(ConfigFile(), "PA3XYZ /dev/ttyUSB0 /dev/ttyUSB0");
  EXPECT_EQ(f.Core().Settings().pttPort, "/dev/ttyUSB0");
  // Another item picked: the sixth item goes at the next SetUp.
  Confirm(f, "PA3XYZ", 6, 0);
  f.Click("setUpAction");
  EXPECT_EQ(f.Group("pttPortGroup")->ItemCount(), 5);
}

TEST_F(SetupPanelTest, AFailedWriteWarnsAndKeepsTheSettings) {
  WriteConfig("PA3XYZ COM1 COM1");
  MainWindowProbe f = Start();
  // A directory where the file's replacement must go: fails even for root.
  ASSERT_TRUE(QFile::remove(workDir.filePath("KORVTONE.INI")));
  // The file has to be removed first, as mkdir fails while something of that name exists.
  ASSERT_TRUE(QDir(workDir.path()).mkdir("KORVTONE.INI"));
  serial.calls.clear();
  messages.shown.clear();
  Confirm(f, "NEWCALL", 7, 1);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "Cannot write KORVTONE.INI");
  EXPECT_EQ(messages.shown[0].caption, "KORVA QuillonVR Program");
  // The new settings may take effect only once the file is written, so after the failure the old
  // callsign and port stand and the port is not even closed.
  EXPECT_EQ(f.Core().Settings().callsign, "PA3XYZ");
  EXPECT_EQ(f.Core().Settings().pttPort, "COM1");
  EXPECT_TRUE(serial.calls.empty());
}

TEST_F(SetupPanelTest, EnterConfirmsEscapeCancelsTransmitHides) {
  MainWindowProbe f = Start();
  f.Click("setUpAction");
  f.Box("callsignBox")->setPlainText("K1ABC");
  // Without this the caret would be at the start and the port text would go in front of K1ABC.
  f.Box("callsignBox")->moveCursor(QTextCursor::End);
  // Return confirms from the radio group, but not from the callsign box, which takes it as text.
  f.Group("pttPortGroup")->setFocus();
  QTest::keyClick(f.Group("pttPortGroup"), Qt::Key_Return);
  EXPECT_FALSE(f.Find<QFrame>("setupPanel")->isVisible());
  EXPECT_EQ(f.Core().Settings().callsign, "K1ABC");

  f.Click("setUpAction");
  QTest::keyClick(f.Box("callsignBox"), Qt::Key_Return);  // Enter in the box breaks the line
  EXPECT_TRUE(f.Find<QFrame>("setupPanel")->isVisible());
  QTest::keyClick(f.Box("callsignBox"), Qt::Key_Escape);
  EXPECT_FALSE(f.Find<QFrame>("setupPanel")->isVisible());

  f.Click("setUpAction");
  f.Click("txButton");
  EXPECT_FALSE(f.Find<QFrame>("setupPanel")->isVisible());
  // Settings cannot be changed while transmitting, so the action stays off until Tx OFF.
  EXPECT_FALSE(f.Action("setUpAction")->isEnabled());
}

TEST_F(SetupPanelTest, EmptyFileTriesTheEmptyPortName) {
  WriteConfig("");
  // Set before Start(), which is when the port is opened. The failed open is recorded as "open "
  // with nothing after it, and no "lines off" follows.
  serial.failOpen = true;  // no device has an empty name
  MainWindowProbe f = Start();
  EXPECT_EQ(serial.calls, (std::vector<std::string>{"open "}));
  EXPECT_EQ(f.Core().Settings().callsign, "");
  EXPECT_EQ(f.Core().Settings().pttPort, "");
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "Cannot open COM Port");
  EXPECT_EQ(messages.shown[0].caption, "KORVA Quillon Program");
}

}  // namespace
}  // namespace qvr
