// SPDX-License-Identifier: GPL-3.0-or-later
// The window after start-up, speeds and tuning, focus, typing.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenuBar>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include "app/image_view.h"
#include "app/radio_group.h"
#include "app/transceiver.h"
#include "platform/qt/qt_message_box.h"
#include "window_fixture.h"

namespace qvr {
namespace {

void MoveMouse(QWidget* widget, QPoint at) {
  QMouseEvent move(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &move);
}

void ReleaseMouse(QWidget* widget, QPoint at) {
  QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}

TEST_F(WindowTest, StartsInReceiveWithTheDesignedControls) {
  TForm1& f = Start();
  EXPECT_EQ(f.windowTitle(), "QuillonVR for Aircraft Scatter by KORVA V1.2");
  EXPECT_EQ(f.centralWidget()->size(), QSize(792, 545));
  EXPECT_EQ(f.Button1->text(), "Tx ON");
  EXPECT_TRUE(f.Button1->isEnabled());
  EXPECT_FALSE(f.Button3->isEnabled());
  EXPECT_FALSE(f.Button9->isEnabled());
  EXPECT_EQ(f.Button2->text(), "Beacon ON");
  EXPECT_FALSE(f.Panel3->isVisible());
  EXPECT_FALSE(f.Panel4->isVisible());
  EXPECT_FALSE(f.Panel1->isVisible());
  EXPECT_TRUE(f.Panel2->isVisible());
  EXPECT_EQ(f.Memo1->toPlainText(), "20");
  EXPECT_EQ(f.Memo2->toPlainText(), "0");
  EXPECT_EQ(f.RadioGroup3->ItemIndex(), 0);
  EXPECT_EQ(f.RadioGroup1->ItemIndex(), 4);
  EXPECT_EQ(f.Image3->geometry(), QRect(0, 16, 600, 81));
  EXPECT_EQ(f.Image2->geometry(), QRect(8, 104, 521, 433));
  EXPECT_EQ(f.Button9->geometry(), QRect(672, 512, 89, 25));
  EXPECT_EQ(f.focusWidget(), f.Memo4);

  // Menu bar in display order.
  QStringList menu;
  for (QAction* a : f.menuBar()->actions()) menu << a->text();
  EXPECT_EQ(menu, (QStringList{"File", "SetUp", "Help", "About"}));
  QStringList help;
  for (QAction* a : f.Help1->actions()) help << a->text();
  EXPECT_EQ(help, (QStringList{"Help (Dutch)", "Help (English)"}));

  // Timers: intervals as designed; Timer4 waits for "CW I/D".
  EXPECT_EQ(f.Timer1->interval(), 100);
  EXPECT_EQ(f.Timer2->interval(), 10);
  EXPECT_EQ(f.Timer3->interval(), 2);
  EXPECT_TRUE(f.Timer1->isActive() && f.RefillPollEnabled() && f.DrainEnabled());
  EXPECT_FALSE(f.Timer4->isActive());

  // Tuning defaults and a running receiver.
  EXPECT_EQ(f.Core().tuneFrequency, 1000.0f);
  EXPECT_EQ(f.Core().tuneBin, 223);
  EXPECT_EQ(f.Core().sampleRate, 11025u);
  EXPECT_EQ(soundIn.openCount, 1);
  EXPECT_EQ(soundIn.openRate, 11025u);
}

TEST_F(WindowTest, MissingConfigurationWarnsOnceAndReceives) {
  TForm1& f = Start();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].caption, "KORVA QuillonVR Program");
  EXPECT_EQ(messages.shown[0].text, "No Configuration File !\nRun Set Up if you want to\n use program to  Transmit");
  EXPECT_EQ(messages.shown[0].icon, MessageIcon::Warning);
  EXPECT_EQ(f.Core().station.callsign, "");
  EXPECT_EQ(f.Core().station.pttPort, "NONE");
  EXPECT_TRUE(serial.calls.empty());
}

TEST_F(WindowTest, SpeedSetsWaterfallWidthAndScale) {
  struct Case {
    int speed;
    int width;
    int labelLeft;
    const char* label;
    int32_t tuneBin;
  };
  const Case cases[] = {{2, 512, 500, "2756 Hz", 186}, {1, 600, 568, "2315 Hz", 112}, {0, 600, 568, "1506 Hz", 223}};
  TForm1& f = Start();
  for (const Case& c : cases) {
    f.RadioGroup3->SetItemIndex(c.speed);
    f.RadioGroup3Click();
    EXPECT_EQ(f.Image3->width(), c.width) << c.speed;
    EXPECT_EQ(f.Label5->x(), c.labelLeft) << c.speed;
    EXPECT_EQ(f.Label5->text(), c.label) << c.speed;
    EXPECT_EQ(f.Core().tuneBin, c.tuneBin) << c.speed;
    EXPECT_EQ(f.Core().fftSize, 4096u >> c.speed);
  }
  // The speed apply reuses the open device: stop, requeue, restart.
  EXPECT_EQ(soundIn.openCount, 1);
  EXPECT_EQ(soundIn.stopCount, 3);
}

TEST_F(WindowTest, ReadoutFollowsThePointerAndAClickTunes) {
  TForm1& f = Start();
  MoveMouse(f.centralWidget(), QPoint(700, 300));  // bare window surface
  EXPECT_FALSE(f.Panel2->isVisible());
  MoveMouse(f.Image3, QPoint(300, 40));
  EXPECT_TRUE(f.Panel2->isVisible());
  EXPECT_EQ(f.Label7->text(), "1103.943");
  MoveMouse(f.Image3, QPoint(0, 40));
  EXPECT_EQ(f.Label7->text(), " 700.195");

  ReleaseMouse(f.Image3, QPoint(300, 40));
  EXPECT_EQ(f.Core().tuneFrequency, 1103.94287109375f);
  EXPECT_EQ(f.Core().tuneBin, 301);

  f.RadioGroup3->SetItemIndex(2);
  f.RadioGroup3Click();
  ReleaseMouse(f.Image3, QPoint(-10, 40));  // released beyond the edge
  EXPECT_NEAR(f.Core().tuneFrequency, -53.833f, 0.0005);
}

TEST_F(WindowTest, IdleDrainSleepsAndWakesForTheNextBuffer) {
  TForm1& f = Start();
  // With nothing recorded the drain stops polling, but counts as on.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !f.Timer3->isActive(); }, 1000));
  EXPECT_TRUE(f.DrainEnabled());
  const std::vector<int16_t> samples(4096, 100);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(soundIn.Deliver(samples));
  // A buffer handed over from the sound card's side wakes it.
  EXPECT_TRUE(QTest::qWaitFor([&] { return f.Core().capture.CaptureWriteCount() == 3; }, 1000));
  EXPECT_EQ(soundIn.QueuedNumbers().size(), 8u);  // every buffer back with the device
}

TEST_F(WindowTest, TrackBarsShowTheirPositions) {
  TForm1& f = Start();
  f.TrackBar1->setValue(1);
  EXPECT_EQ(f.Memo1->toPlainText(), "1");
  EXPECT_EQ(f.Core().plotGain, 0.0099999998f);
  f.TrackBar3->setValue(100);
  EXPECT_EQ(f.Memo2->toPlainText(), "100");
  EXPECT_EQ(f.Core().plotThreshold, 100.0f);
}

TEST_F(WindowTest, FocusReturnsToTheSendBox) {
  TForm1& f = Start();
  struct Action {
    const char* name;
    std::function<void()> run;
    bool movesToSendBox;
  };
  const std::vector<Action> actions = {
      {"TrackBar1", [&] { f.TrackBar1->setValue(30); }, true},
      {"TrackBar3", [&] { f.TrackBar3->setValue(5); }, true},
      {"Speed", [&] { f.RadioGroup3Click(); }, true},
      {"Beacon", [&] { f.Button2Click(); }, true},
      {"About", [&] { f.About2Click(); }, false},
      {"Help (English)", [&] { f.HelpEnglish1Click(); }, false},
      {"Help (Dutch)", [&] { f.HelpDutch1Click(); }, false},
  };
  for (const Action& a : actions) {
    f.Memo6->setFocus();
    a.run();
    EXPECT_EQ(f.focusWidget(), a.movesToSendBox ? static_cast<QWidget*>(f.Memo4) : f.Memo6) << a.name;
  }
  f.SetUp1Click();
  EXPECT_EQ(f.focusWidget(), f.Memo3);
  f.BitBtn2Click();
  EXPECT_EQ(f.focusWidget(), f.Memo4);
  EXPECT_EQ(help.opened, (std::vector<std::string>{"qvlnhelp.htm", "qvlnhelp-nl-def-02.htm"}));
}

TEST_F(WindowTest, AboutBoxText) {
  TForm1& f = Start();
  messages.shown.clear();
  f.About2Click();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].caption, "Information");
  EXPECT_EQ(messages.shown[0].icon, MessageIcon::None);
  EXPECT_EQ(messages.shown[0].text,
            "QuillonVR A Slow Form of FeldHell\nFor VHF Comms via Aircraft Reflections\n"
            "Under Development by Orrin Tamsell KORVA\nMarch 2006");
}

TEST_F(WindowTest, TypedLettersAreUpperCasedPastedTextIsNot) {
  TForm1& f = Start();
  for (QPlainTextEdit* box : {f.Memo4, f.Memo6}) {
    box->setFocus();
    QTest::keyClicks(box, "cq de abc 1/?");
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_Return);
    // A character above code 127 arrives as a key with text only; it stays.
    QKeyEvent accented(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromUtf8("\xc3\xa9"));
    QApplication::sendEvent(box, &accented);
    QTest::keyClicks(box, "z");
    EXPECT_EQ(box->toPlainText(), QString::fromUtf8("CQ DE ABC 1/\n\xc3\xa9Z"));
    box->clear();
    QApplication::clipboard()->setText("pasted text");
    box->paste();
    EXPECT_EQ(box->toPlainText(), "pasted text");
  }
  f.SetUp1Click();
  QTest::keyClicks(f.Memo3, "pa3abc");
  EXPECT_EQ(f.Memo3->toPlainText(), "pa3abc");
}

TEST_F(WindowTest, TimersTickWhileAMessageBoxWaits) {
  TForm1& f = Start();
  int ticks = 0;
  QObject::connect(f.Timer1, &QTimer::timeout, [&] { ++ticks; });
  // Close the real (modal) box after a while, from inside its own loop.
  QTimer::singleShot(400, [] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (qobject_cast<QMessageBox*>(w)) w->close();
    }
  });
  QtMessageBox real;
  real.Show("KORVA QuillonVR Program", "Cannot Open Audio Input Device", MessageIcon::Warning);
  EXPECT_GE(ticks, 2);
}

}  // namespace
}  // namespace qvr
