// SPDX-License-Identifier: GPL-3.0-or-later
// The window after start-up, speeds and tuning, focus, typing.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTimer>

#include <map>
#include <vector>

#include "app/image_view.h"
#include "app/radio_group.h"
#include "platform/qt/qt_message_box.h"
#include "station/station.h"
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
  MainWindowProbe f = Start();
  EXPECT_EQ(f.Window().windowTitle(), "QuillonVR for Aircraft Scatter by KORVA V1.2");
  EXPECT_EQ(f.Window().centralWidget()->size(), QSize(792, 545));
  EXPECT_EQ(f.Button("txButton")->text(), "Tx ON");
  EXPECT_TRUE(f.Button("txButton")->isEnabled());
  EXPECT_FALSE(f.Button("cwIdButton")->isEnabled());
  EXPECT_FALSE(f.Button("tuneButton")->isEnabled());
  EXPECT_EQ(f.Button("beaconButton")->text(), "Beacon ON");
  EXPECT_FALSE(f.Label("txIndicator")->isVisible());
  EXPECT_FALSE(f.Label("beaconIndicator")->isVisible());
  EXPECT_FALSE(f.Find<QFrame>("setupPanel")->isVisible());
  EXPECT_TRUE(f.Find<QFrame>("readoutPanel")->isVisible());
  EXPECT_EQ(f.Box("sensitivityValue")->toPlainText(), "20");
  EXPECT_EQ(f.Box("thresholdValue")->toPlainText(), "0");
  EXPECT_EQ(f.Group("speedGroup")->ItemIndex(), 0);
  EXPECT_EQ(f.Group("pttPortGroup")->ItemIndex(), 4);
  EXPECT_EQ(f.Image("waterfall")->geometry(), QRect(0, 16, 600, 81));
  EXPECT_EQ(f.Image("plot")->geometry(), QRect(8, 104, 521, 433));
  EXPECT_EQ(f.Button("tuneButton")->geometry(), QRect(672, 512, 89, 25));
  EXPECT_EQ(f.Window().focusWidget(), f.Box("sendBox"));

  // Menu bar in display order: the original menus, then the newer ones.
  QStringList menu;
  for (QAction* a : f.Window().menuBar()->actions()) menu << a->text();
  EXPECT_EQ(menu.mid(0, 4), (QStringList{"File", "SetUp", "Help", "About"}));
  QStringList help;
  for (QAction* a : f.Find<QMenu>("helpMenu")->actions()) help << a->text();
  EXPECT_EQ(help, (QStringList{"Help (Dutch)", "Help (English)"}));

  // Timers: their fixed intervals; cwIdLockoutTimer waits for "CW I/D".
  EXPECT_EQ(f.Timer("receiveTimer")->interval(), 100);
  EXPECT_EQ(f.Timer("refillTimer")->interval(), 10);
  EXPECT_EQ(f.Timer("drainTimer")->interval(), 2);
  EXPECT_TRUE(f.ReceiveTicksEnabled() && f.RefillPollEnabled() && f.DrainEnabled());
  EXPECT_FALSE(f.Timer("cwIdLockoutTimer")->isActive());

  // Tuning defaults and a running receiver.
  EXPECT_EQ(f.Core().View().tuning.frequency, 1000.0f);
  EXPECT_EQ(f.Core().View().tuning.bin, 223);
  EXPECT_EQ(soundIn.openCount, 1);
  EXPECT_EQ(soundIn.openRate, 11025u);
}

TEST_F(WindowTest, MissingConfigurationWarnsOnceAndReceives) {
  MainWindowProbe f = Start();
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].caption, "KORVA QuillonVR Program");
  EXPECT_EQ(messages.shown[0].text, "No Configuration File !\nRun Set Up if you want to\n use program to  Transmit");
  EXPECT_EQ(messages.shown[0].icon, MessageIcon::Warning);
  EXPECT_EQ(f.Core().Settings().callsign, "");
  EXPECT_EQ(f.Core().Settings().pttPort, "NONE");
  EXPECT_TRUE(serial.calls.empty());
}

TEST_F(WindowTest, SpeedSetsWaterfallWidthAndScale) {
  struct Case {
    int speed;
    int width;
    int labelLeft;
    const char* label;
    const char* leftLabel;  // the frequency of the waterfall's left edge
    int32_t tuneBin;
  };
  const Case cases[] = {{2, 512, 500, "2756 Hz", "0 Hz", 186},
                        {1, 600, 568, "2315 Hz", "700 Hz", 112},
                        {0, 600, 568, "1506 Hz", "700 Hz", 223}};
  MainWindowProbe f = Start();
  for (const Case& c : cases) {
    f.ChooseSpeed(c.speed);
    EXPECT_EQ(f.Image("waterfall")->width(), c.width) << c.speed;
    EXPECT_EQ(f.Label("rightScaleLabel")->x(), c.labelLeft) << c.speed;
    EXPECT_EQ(f.Label("rightScaleLabel")->text(), c.label) << c.speed;
    EXPECT_EQ(f.Label("leftScaleLabel")->text(), c.leftLabel) << c.speed;
    EXPECT_EQ(ClickFrequency(SpeedFromIndex(c.speed), 0), c.speed == 2 ? 0.0f : 700.1953f);
    EXPECT_EQ(f.Core().View().tuning.bin, c.tuneBin) << c.speed;
    EXPECT_EQ(TraitsOf(f.Core().View().speed).fftSize, 4096u >> c.speed);
  }
  // The speed apply reuses the open device: stop, requeue, restart.
  EXPECT_EQ(soundIn.openCount, 1);
  EXPECT_EQ(soundIn.stopCount, 3);
}

TEST_F(WindowTest, ReadoutFollowsThePointerAndAClickTunes) {
  MainWindowProbe f = Start();
  MoveMouse(f.Window().centralWidget(), QPoint(700, 300));  // bare window surface
  EXPECT_FALSE(f.Find<QFrame>("readoutPanel")->isVisible());
  MoveMouse(f.Image("waterfall"), QPoint(300, 40));
  EXPECT_TRUE(f.Find<QFrame>("readoutPanel")->isVisible());
  EXPECT_EQ(f.Label("readoutValue")->text(), "1103.943");
  MoveMouse(f.Image("waterfall"), QPoint(0, 40));
  EXPECT_EQ(f.Label("readoutValue")->text(), " 700.195");

  ReleaseMouse(f.Image("waterfall"), QPoint(300, 40));
  EXPECT_EQ(f.Core().View().tuning.frequency, 1103.94287109375f);
  EXPECT_EQ(f.Core().View().tuning.bin, 301);

  f.ChooseSpeed(2);
  ReleaseMouse(f.Image("waterfall"), QPoint(-10, 40));  // released beyond the edge
  EXPECT_NEAR(f.Core().View().tuning.frequency, -53.833f, 0.0005);
}

TEST_F(WindowTest, IdleStepsSleepAndWakeForTheNextBuffer) {
  MainWindowProbe f = Start();
  // With nothing recorded the drain stops polling, but counts as on.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !f.Timer("drainTimer")->isActive(); }, 1000));
  EXPECT_TRUE(f.DrainEnabled());
  const std::vector<int16_t> samples(4096, 100);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(soundIn.Deliver(samples));
  // A buffer handed over from the sound card's side wakes it.
  EXPECT_TRUE(QTest::qWaitFor([&] { return f.Core().Capture().CaptureWriteCount() == 3; }, 1000));
  EXPECT_EQ(soundIn.QueuedNumbers().size(), 8u);  // every buffer back with the device
  // The slots are analysed a tick apart; the tick that takes the last one and
  // the drain that empties the queue go to sleep at once, still counted as on.
  EXPECT_TRUE(QTest::qWaitFor([&] { return f.Core().Capture().CaptureReadCount() == 3; }, 2000));
  EXPECT_FALSE(f.Timer("receiveTimer")->isActive());
  EXPECT_FALSE(f.Timer("drainTimer")->isActive());
  EXPECT_TRUE(f.ReceiveTicksEnabled());
  EXPECT_TRUE(f.DrainEnabled());
  ASSERT_TRUE(soundIn.Deliver(samples));
  EXPECT_TRUE(QTest::qWaitFor([&] { return f.Core().Capture().CaptureReadCount() == 4; }, 2000));
  // The first drain step after a hand-over runs in the wake-up itself, not
  // an interval later; and a tick that has slept longer than its interval
  // takes the slot in that wake-up too.
  f.Timer("drainTimer")->setInterval(60000);
  int receiveTicks = 0;
  QObject::connect(f.Timer("receiveTimer"), &QTimer::timeout, [&] { ++receiveTicks; });
  QTest::qWait(150);
  ASSERT_TRUE(soundIn.Deliver(samples));
  EXPECT_TRUE(QTest::qWaitFor([&] { return f.Core().Capture().CaptureReadCount() == 5; }, 1000));
  EXPECT_EQ(receiveTicks, 0);
  EXPECT_TRUE(f.ReceiveTicksEnabled());
}

TEST_F(WindowTest, TrackBarsShowTheirPositions) {
  MainWindowProbe f = Start();
  f.Find<QSlider>("sensitivitySlider")->setValue(1);
  EXPECT_EQ(f.Box("sensitivityValue")->toPlainText(), "1");
  EXPECT_EQ(f.Core().PlotGain(), 0.0099999998f);
  f.Find<QSlider>("thresholdSlider")->setValue(100);
  EXPECT_EQ(f.Box("thresholdValue")->toPlainText(), "100");
  EXPECT_EQ(f.Core().PlotThreshold(), 100.0f);
}

TEST_F(WindowTest, FocusReturnsToTheSendBox) {
  MainWindowProbe f = Start();
  struct Action {
    const char* name;
    std::function<void()> run;
    bool movesToSendBox;
  };
  const std::vector<Action> actions = {
      {"sensitivitySlider", [&] { f.Find<QSlider>("sensitivitySlider")->setValue(30); }, true},
      {"thresholdSlider", [&] { f.Find<QSlider>("thresholdSlider")->setValue(5); }, true},
      {"Speed", [&] { f.ChooseSpeed(0); }, true},
      {"Beacon", [&] { f.Click("beaconButton"); }, true},
      {"About", [&] { f.Click("aboutAction"); }, false},
      {"Help (English)", [&] { f.Click("helpEnglishAction"); }, false},
      {"Help (Dutch)", [&] { f.Click("helpDutchAction"); }, false},
  };
  for (const Action& a : actions) {
    f.Box("beaconBox")->setFocus();
    a.run();
    EXPECT_EQ(f.Window().focusWidget(), a.movesToSendBox ? static_cast<QWidget*>(f.Box("sendBox")) : f.Box("beaconBox"))
        << a.name;
  }
  f.Click("setUpAction");
  EXPECT_EQ(f.Window().focusWidget(), f.Box("callsignBox"));
  f.Click("setupCancelButton");
  EXPECT_EQ(f.Window().focusWidget(), f.Box("sendBox"));
  EXPECT_EQ(help.opened, (std::vector<std::string>{"qvlnhelp.htm", "qvlnhelp-nl-def-02.htm"}));
}

TEST_F(WindowTest, AboutBoxText) {
  MainWindowProbe f = Start();
  messages.shown.clear();
  f.Click("aboutAction");
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].caption, "Information");
  EXPECT_EQ(messages.shown[0].icon, MessageIcon::None);
  EXPECT_EQ(messages.shown[0].text,
            "QuillonVR A Slow Form of FeldHell\nFor VHF Comms via Aircraft Reflections\n"
            "Under Development by Orrin Tamsell KORVA\nMarch 2006");
}

TEST_F(WindowTest, TypedLettersAreUpperCasedPastedTextIsNot) {
  MainWindowProbe f = Start();
  for (QPlainTextEdit* box : {f.Box("sendBox"), f.Box("beaconBox")}) {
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
  f.Click("setUpAction");
  QTest::keyClicks(f.Box("callsignBox"), "pa3abc");
  EXPECT_EQ(f.Box("callsignBox")->toPlainText(), "pa3abc");
}

TEST_F(WindowTest, TimersTickWhileAMessageBoxWaits) {
  MainWindowProbe f = Start();
  // The sound card delivers a buffer every 100 ms; the drain and the
  // analysis must keep up while the box waits in its own loop.
  QTimer card;
  const std::vector<int16_t> audio(4096, 0);
  QObject::connect(&card, &QTimer::timeout, [&] { soundIn.Deliver(audio); });
  card.start(100);
  const uint32_t analysedBefore = f.Core().Capture().CaptureReadCount();
  // Close the real (modal) box after a while, from inside its own loop.
  QTimer::singleShot(700, [] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (qobject_cast<QMessageBox*>(w)) w->close();
    }
  });
  QtMessageBox real;
  real.Show("KORVA QuillonVR Program", "Cannot Open Audio Input Device", MessageIcon::Warning);
  EXPECT_GE(f.Core().Capture().CaptureReadCount() - analysedBefore, 2u);
}

TEST_F(WindowTest, ReceiverChoiceSurvivesARestartAndLeavesTheConfigurationAlone) {
  WriteConfig("PA3XYZ NONE NONE");
  MainWindowProbe first = Start();
  EXPECT_FALSE(first.Action("trackingAction")->isChecked()) << "the peak-scan receiver at first start";
  EXPECT_EQ(first.Core().View().receiver, ReceiverKind::PeakScan);
  first.Action("trackingAction")->trigger();
  EXPECT_EQ(first.Core().View().receiver, ReceiverKind::Tracking);
  // The search starts at the tuning: the status line shows about 1000 Hz.
  const QString shown = first.Label("trackedFrequencyLabel")->text();
  ASSERT_TRUE(shown.startsWith("Tracking ")) << shown.toStdString();
  EXPECT_NEAR(shown.section(' ', 1, 1).toDouble(), 1000.0, 5.0) << shown.toStdString();
  form.reset();

  MainWindowProbe second = Start();
  EXPECT_TRUE(second.Action("trackingAction")->isChecked());
  EXPECT_EQ(second.Core().View().receiver, ReceiverKind::Tracking);
  QFile config(workDir.filePath("KORVTONE.INI"));
  ASSERT_TRUE(config.open(QIODevice::ReadOnly));
  EXPECT_EQ(config.readAll(), QByteArray("PA3XYZ NONE NONE"));
}

TEST_F(WindowTest, CaptureRangeChoiceSurvivesARestart) {
  WriteConfig("PA3XYZ NONE NONE");
  MainWindowProbe first = Start();
  EXPECT_TRUE(first.Action("captureRange300Action")->isChecked()) << "+-300 Hz at first start";
  EXPECT_EQ(first.Core().View().captureHalfRangeHz, 300.0f);
  first.Action("captureRange1000Action")->trigger();
  EXPECT_FALSE(first.Action("captureRange300Action")->isChecked()) << "one range at a time";
  EXPECT_EQ(first.Core().View().captureHalfRangeHz, 1000.0f);
  form.reset();

  MainWindowProbe second = Start();
  EXPECT_TRUE(second.Action("captureRange1000Action")->isChecked());
  EXPECT_FALSE(second.Action("captureRange300Action")->isChecked());
  EXPECT_EQ(second.Core().View().captureHalfRangeHz, 1000.0f);
  second.Action("captureRange500Action")->trigger();
  EXPECT_EQ(second.Core().View().captureHalfRangeHz, 500.0f);
}

// Every text of the window whole at the platform's font: labels wide enough
// for their captions and clear of each other, the readout's value clear of
// its label, radio items inside their frames and apart, and the callsign's
// line (descenders too) inside its one-line box.
TEST_F(WindowTest, EveryTextIsWholeAndNothingOverlaps) {
  WriteConfig("PA3XYZ /dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0 x");
  MainWindowProbe f = Start();
  const QList<QLabel*> labels = f.Window().centralWidget()->findChildren<QLabel*>();
  for (QLabel* label : labels) {
    if (label->text().isEmpty() || label == f.Label("readoutValue")) continue;
    EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << label->text().toStdString();
  }
  for (QLabel* a : labels) {
    for (QLabel* b : labels) {
      if (a == b || a->parentWidget() != b->parentWidget() || a->text().isEmpty() || b->text().isEmpty()) continue;
      if (a == f.Label("readoutValue") || b == f.Label("readoutValue")) continue;
      EXPECT_FALSE(a->geometry().intersects(b->geometry()))
          << a->text().toStdString() << " / " << b->text().toStdString();
    }
  }
  f.PointAt(599);  // the widest value, "1506.344"
  const QFontMetrics metrics = f.Label("readoutValue")->fontMetrics();
  const int valueLeft = f.Label("readoutValue")->x() + f.Label("readoutValue")->width() -
                        metrics.horizontalAdvance(f.Label("readoutValue")->text());
  EXPECT_GT(valueLeft, f.Label("readoutLabel")->x() + metrics.horizontalAdvance(f.Label("readoutLabel")->text()));

  f.Click("setUpAction");
  for (RadioGroup* group : {f.Group("speedGroup"), f.Group("pttPortGroup")}) {
    QStyleOptionGroupBox option;
    option.initFrom(group);
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    option.text = group->title();
    const QRect inside =
        group->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxContents, group);
    const QList<QRadioButton*> items = group->findChildren<QRadioButton*>();
    for (QRadioButton* item : items) {
      EXPECT_TRUE(inside.contains(item->geometry())) << item->text().toStdString();
      for (QRadioButton* other : items) {
        if (other == item) continue;
        EXPECT_FALSE(item->geometry().intersects(other->geometry())) << item->text().toStdString();
      }
    }
  }
  // The sixth item shows the end of the device path and the whole as its tooltip.
  const QList<QRadioButton*> ports = f.Group("pttPortGroup")->findChildren<QRadioButton*>();
  ASSERT_EQ(ports.size(), 6);
  EXPECT_TRUE(ports[5]->text().endsWith("port0")) << ports[5]->text().toStdString();
  EXPECT_EQ(ports[5]->toolTip(), "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
  EXPECT_EQ(f.Group("pttPortGroup")->ItemCaption(5), ports[5]->toolTip());

  // The caret spans the line's ascent and descent.
  f.Box("callsignBox")->setPlainText("py");
  EXPECT_GE(f.Box("callsignBox")->cursorRect().top(), 0);
  EXPECT_LT(f.Box("callsignBox")->cursorRect().bottom(), f.Box("callsignBox")->viewport()->height());
}

// A receive tick repaints what it painted: the waterfall and the plot's
// strip, never the whole plot and never the controls beside it.
TEST_F(WindowTest, AReceiveTickRepaintsOnlyWhatChanged) {
  MainWindowProbe f = Start();
  struct PaintLog : QObject {
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Paint) rects[watched].push_back(static_cast<QPaintEvent*>(event)->rect());
      return false;
    }
    std::map<QObject*, std::vector<QRect>> rects;
  } log;
  for (QWidget* w : std::initializer_list<QWidget*>{f.Image("plot"), f.Image("waterfall"), f.Group("speedGroup")})
    w->installEventFilter(&log);
  QApplication::processEvents();
  log.rects.clear();
  ASSERT_TRUE(soundIn.Deliver(std::vector<int16_t>(4096, 1000)));
  f.DrainTick();
  f.ReceiveTick();
  QApplication::processEvents();
  EXPECT_TRUE(log.rects[f.Group("speedGroup")].empty()) << "the Speed group was repainted by a plot update";
  ASSERT_FALSE(log.rects[f.Image("plot")].empty());
  for (const QRect& r : log.rects[f.Image("plot")]) {
    EXPECT_GE(r.top(), f.Image("plot")->height() - 56) << "more than the plot's strip was repainted";
  }
  EXPECT_FALSE(log.rects[f.Image("waterfall")].empty());
  // A line feed changes the whole plot; its last column lies under the Speed
  // group's first, and still the group is not repainted.
  log.rects.clear();
  f.Image("plot")->update();
  QApplication::processEvents();
  EXPECT_FALSE(log.rects[f.Image("plot")].empty());
  EXPECT_TRUE(log.rects[f.Group("speedGroup")].empty()) << "the Speed group was repainted by a whole-plot update";
}

}  // namespace
}  // namespace qvr
