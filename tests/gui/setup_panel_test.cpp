// SPDX-License-Identifier: GPL-3.0-or-later
// The set-up panel: callsign and PTT port, KORVTONE.INI, the port reopened.
#include <QAction>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>

#include "app/radio_group.h"
#include "app/transceiver.h"
#include "window_fixture.h"

namespace qvr {
namespace {

class SetupPanelTest : public WindowTest {
 protected:
  QByteArray ConfigFile() {
    QFile file(workDir.filePath("KORVTONE.INI"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
  }
  // Types the callsign box's text, leaves the caret at `caret`, picks an item
  // and presses OK.
  void Confirm(TForm1& f, const QString& text, int caret, int item) {
    f.SetUp1Click();
    f.Memo3->setPlainText(text);
    QTextCursor cursor = f.Memo3->textCursor();
    cursor.setPosition(caret);
    f.Memo3->setTextCursor(cursor);
    f.RadioGroup1->SetItemIndex(item);
    f.BitBtn1Click();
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
  const Case cases[] = {
      {"empty box", "", 0, 1, "NOCALL  COM2 COM2", "NOCALL", "COM2"},
      {"lower case kept", "pa3xyz", 6, 4, "pa3xyz NONE NONE", "pa3xyz", "NONE"},
      {"caret in the middle", "ABCD", 2, 0, "AB COM1 COM1CD", "AB", "COM1"},
      {"single blank", " ", 1, 0, "  COM1 COM1", "COM1", "COM1"},
      {"no item", "K1ABC", 5, -1, "K1ABC NONE NONE", "K1ABC", "NONE"},
  };
  TForm1& f = Start();
  for (const Case& c : cases) {
    Confirm(f, c.text, c.caret, c.item);
    EXPECT_EQ(ConfigFile(), c.file) << c.name;
    EXPECT_EQ(f.Core().station.callsign, c.callsign) << c.name;
    EXPECT_EQ(f.Core().station.pttPort, c.port) << c.name;
    EXPECT_FALSE(f.Panel1->isVisible()) << c.name;
    EXPECT_EQ(f.focusWidget(), f.Memo4) << c.name;
  }
}

TEST_F(SetupPanelTest, OkReopensOrClosesThePort) {
  WriteConfig("PA3XYZ COM1 COM1");
  TForm1& f = Start();
  EXPECT_EQ(serial.calls, (std::vector<std::string>{"open COM1", "lines off"}));
  serial.calls.clear();
  Confirm(f, "PA3XYZ", 6, 0);  // the same port: closed, then opened again
  EXPECT_EQ(serial.calls, (std::vector<std::string>{"close", "open COM1", "lines off"}));
  serial.calls.clear();
  Confirm(f, "PA3XYZ", 6, 4);  // NONE: closed, and Tx ON keys nothing
  EXPECT_EQ(serial.calls, (std::vector<std::string>{"close"}));
  f.Button1Click();
  f.Button1Click();
  EXPECT_EQ(serial.calls, (std::vector<std::string>{"close"}));
}

TEST_F(SetupPanelTest, CancelChangesNothingAndSetUpShowsTheStoredSettings) {
  WriteConfig("PA3XYZ COM3 COM3");
  TForm1& f = Start();
  f.SetUp1Click();
  EXPECT_TRUE(f.Panel1->isVisible());
  EXPECT_EQ(f.Memo3->toPlainText(), "PA3XYZ");
  EXPECT_EQ(f.RadioGroup1->ItemIndex(), 2);
  f.Memo3->setPlainText("OTHER");
  f.RadioGroup1->SetItemIndex(0);
  f.BitBtn2Click();
  EXPECT_FALSE(f.Panel1->isVisible());
  EXPECT_EQ(ConfigFile(), "PA3XYZ COM3 COM3");
  f.SetUp1Click();
  EXPECT_EQ(f.Memo3->toPlainText(), "PA3XYZ");
  EXPECT_EQ(f.RadioGroup1->ItemIndex(), 2);
}

TEST_F(SetupPanelTest, AHandEditedDevicePathSurvivesOk) {
  WriteConfig("PA3XYZ /dev/ttyUSB0 /dev/ttyUSB0\n");
  TForm1& f = Start();
  f.SetUp1Click();
  ASSERT_EQ(f.RadioGroup1->ItemCount(), 6);
  EXPECT_EQ(f.RadioGroup1->ItemCaption(5), "/dev/ttyUSB0");
  EXPECT_EQ(f.RadioGroup1->ItemIndex(), 5);
  f.BitBtn1Click();
  EXPECT_EQ(ConfigFile(), "PA3XYZ /dev/ttyUSB0 /dev/ttyUSB0");
  EXPECT_EQ(f.Core().station.pttPort, "/dev/ttyUSB0");
  // Another item picked: the sixth item goes at the next SetUp.
  Confirm(f, "PA3XYZ", 6, 0);
  f.SetUp1Click();
  EXPECT_EQ(f.RadioGroup1->ItemCount(), 5);
}

TEST_F(SetupPanelTest, AFailedWriteWarnsAndKeepsTheSettings) {
  WriteConfig("PA3XYZ COM1 COM1");
  TForm1& f = Start();
  // A directory where the file's replacement must go: fails even for root.
  ASSERT_TRUE(QFile::remove(workDir.filePath("KORVTONE.INI")));
  ASSERT_TRUE(QDir(workDir.path()).mkdir("KORVTONE.INI"));
  serial.calls.clear();
  messages.shown.clear();
  Confirm(f, "NEWCALL", 7, 1);
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "Cannot write KORVTONE.INI");
  EXPECT_EQ(messages.shown[0].caption, "KORVA QuillonVR Program");
  EXPECT_EQ(f.Core().station.callsign, "PA3XYZ");
  EXPECT_EQ(f.Core().station.pttPort, "COM1");
  EXPECT_TRUE(serial.calls.empty());
}

TEST_F(SetupPanelTest, EnterConfirmsEscapeCancelsTransmitHides) {
  TForm1& f = Start();
  f.SetUp1Click();
  f.Memo3->setPlainText("K1ABC");
  f.Memo3->moveCursor(QTextCursor::End);
  f.RadioGroup1->setFocus();
  QTest::keyClick(f.RadioGroup1, Qt::Key_Return);
  EXPECT_FALSE(f.Panel1->isVisible());
  EXPECT_EQ(f.Core().station.callsign, "K1ABC");

  f.SetUp1Click();
  QTest::keyClick(f.Memo3, Qt::Key_Return);  // Enter in the box breaks the line
  EXPECT_TRUE(f.Panel1->isVisible());
  QTest::keyClick(f.Memo3, Qt::Key_Escape);
  EXPECT_FALSE(f.Panel1->isVisible());

  f.SetUp1Click();
  f.Button1Click();
  EXPECT_FALSE(f.Panel1->isVisible());
  EXPECT_FALSE(f.SetUp1->isEnabled());
}

TEST_F(SetupPanelTest, EmptyFileTriesTheEmptyPortName) {
  WriteConfig("");
  serial.failOpen = true;  // no device has an empty name
  TForm1& f = Start();
  EXPECT_EQ(serial.calls, (std::vector<std::string>{"open "}));
  EXPECT_EQ(f.Core().station.callsign, "");
  EXPECT_EQ(f.Core().station.pttPort, "");
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].text, "Cannot open COM Port");
  EXPECT_EQ(messages.shown[0].caption, "KORVA Quillon Program");
}

}  // namespace
}  // namespace qvr
