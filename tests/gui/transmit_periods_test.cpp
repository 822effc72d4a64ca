// SPDX-License-Identifier: GPL-3.0-or-later
// Timed transmit periods in the window: the Station menu's choice is
// remembered, Tx ON arms, the status line counts the seconds, and the
// beacon's repeats can start on the boundaries.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

#include <chrono>
#include <vector>

#include "app/program_settings.h"
#include "station/station.h"
#include "window_fixture.h"

namespace qvr {
namespace {

using namespace std::chrono;
using namespace std::chrono_literals;

// Follows one window through a timed transmit period and then starts a second window to see that
// the choice was kept. The clock is set by hand from noon, so the period arithmetic is exact,
// while the edge timer runs in real time. The test therefore moves the clock and calls
// PeriodEdge() or ClockTick() itself instead of waiting.
const UtcTime kNoon = UtcTime(sys_days(2026y / December / 17)) + 12h;

TEST_F(WindowTest, TransmitPeriodsAreRememberedArmAndCountDownInTheStatusLine) {
  clock.now = kNoon + 18s;
  {
    MainWindowProbe f = Start();
    QLabel* period = f.Log()->periodLabel;
    EXPECT_FALSE(period->isVisible());
    // At 12:00:18 with 15 s periods the second one, 12:00:15 to 12:00:30, is running, which leaves
    // 30 - 18 = 12 s.
    f.Action("periodLength15000Action")->trigger();
    f.Action("secondPeriodAction")->trigger();
    EXPECT_EQ(ProgramSettings::TransmitPeriods(), (PeriodChoice{true, 15s, true}));
    EXPECT_TRUE(period->isVisible());
    EXPECT_EQ(period->text(), "Rx period 2/2, 12 s left");

    // Armed inside an own period: keying waits for the next one, 12:00:45.
    f.Click("txButton");
    EXPECT_EQ(f.Button("txButton")->text(), "Disarm");
    EXPECT_EQ(f.Label("txIndicator")->text(), "ARMED");
    EXPECT_TRUE(f.Label("txIndicator")->isVisible());
    EXPECT_FALSE(f.Find<QMenu>("periodsMenu")->isEnabled());
    // The next second period starts at 12:00:45, so the wait is 45 - 18 = 27 s.
    EXPECT_EQ(period->text(), "Rx period 2/2, Tx in 27 s");
    QTimer* edge = f.Timer("periodEdgeTimer");
    EXPECT_TRUE(edge->isActive());
    // Real time passes between arming and this check, so the timer may already be a little below
    // 27000 ms.
    EXPECT_GT(edge->remainingTime(), 26000);
    EXPECT_LE(edge->remainingTime(), 27000);
    EXPECT_FALSE(soundOut.IsOpen());

    clock.now = kNoon + 45s;
    f.PeriodEdge();
    EXPECT_TRUE(soundOut.IsOpen());
    EXPECT_EQ(f.Label("txIndicator")->text(), "TX ON");
    EXPECT_EQ(period->text(), "Tx period 2/2, 15 s left");
    clock.now = kNoon + 52003ms;
    f.Log()->ClockTick();
    // 60 - 52.003 = 7.997 s remain, shown rounded up as 8.
    EXPECT_EQ(period->text(), "Tx period 2/2, 8 s left");

    f.Click("txButton");
    EXPECT_EQ(f.Button("txButton")->text(), "Tx ON");
    EXPECT_FALSE(soundOut.IsOpen());
    EXPECT_FALSE(edge->isActive());
    // The clock has not moved: the same period goes on, now as receive.
    EXPECT_EQ(period->text(), "Rx period 2/2, 8 s left");
  }
  // The first window is gone before the second starts, so the choice can reach it only through the
  // stored settings.
  form.reset();
  MainWindowProbe f = Start();
  EXPECT_TRUE(f.Action("periodLength15000Action")->isChecked());
  EXPECT_TRUE(f.Action("secondPeriodAction")->isChecked());
  EXPECT_FALSE(f.Action("periodsOffAction")->isChecked());
  EXPECT_EQ(f.Core().TransmitPeriods(), (PeriodChoice{true, 15s, true}));
}

// The Station menu's "Beacon repeats on period boundaries" is remembered,
// and through the window's own text boxes each own period starts the beacon
// text at its boundary and drops, at its end, what it could not send.
TEST_F(WindowTest, BeaconRepeatsOnBoundariesAreRememberedAndStartOnTheBoundary) {
  clock.now = kNoon + 40s;
  {
    MainWindowProbe f = Start();
    f.ChooseSpeed(2);
    f.Action("periodLength30000Action")->trigger();
    QAction* onBoundaries = f.Action("beaconOnBoundariesAction");
    EXPECT_FALSE(onBoundaries->isChecked());
    onBoundaries->trigger();
    EXPECT_TRUE(onBoundaries->isChecked());
    EXPECT_EQ(ProgramSettings::TransmitPeriods(), (PeriodChoice{true, 30s, false, true}));
    EXPECT_EQ(f.Core().TransmitPeriods(), (PeriodChoice{true, 30s, false, true}));

    const QString beacon = "EEEEEEEEEE";  // longer than a period at 12 cpm
    f.Box("beaconBox")->setPlainText(beacon);
    f.Click("beaconButton");
    f.Click("txButton");
    clock.now = kNoon + 60s;
    f.PeriodEdge();
    ASSERT_TRUE(soundOut.IsOpen());
    EXPECT_EQ(f.Box("sentBox")->toPlainText(), "E");
    // The first buffer the card plays already holds the E's first tone.
    ASSERT_FALSE(soundOut.writes.empty());
    EXPECT_NE(soundOut.writes.front(), std::vector<int16_t>(4096, 0));

    const auto bufferTime = nanoseconds(4096LL * 1000000000LL / 11025);
    while (clock.now + bufferTime <= kNoon + 90s) {
      clock.Advance(bufferTime);
      ASSERT_TRUE(soundOut.Finish());
      f.RefillTick();
    }
    clock.now = kNoon + 90s;
    f.PeriodEdge();
    EXPECT_FALSE(soundOut.IsOpen());
    const QString sent = f.Box("sentBox")->toPlainText();
    EXPECT_GT(sent.size(), 1);
    EXPECT_LT(sent.size(), beacon.size());
    EXPECT_TRUE(f.Box("sendBox")->toPlainText().isEmpty());
    f.Click("txButton");
  }
  form.reset();
  MainWindowProbe f = Start();
  EXPECT_TRUE(f.Action("beaconOnBoundariesAction")->isChecked());
  EXPECT_EQ(f.Core().TransmitPeriods(), (PeriodChoice{true, 30s, false, true}));
}

}  // namespace
}  // namespace qvr
