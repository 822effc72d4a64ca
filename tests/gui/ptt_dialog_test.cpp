// SPDX-License-Identifier: GPL-3.0-or-later
// The PTT method dialog in the window: Test PTT keys for one second, the
// choice is stored in the program's settings and used at the next start, and
// the menu item is off while transmitting.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

#include "app/ptt_dialog.h"
#include "platform/fake/fake_ptt_line.h"
#include "station/station.h"
#include "window_fixture.h"

namespace qvr {
namespace {

class PttDialogTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    // The program's settings file goes into the test's folder.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, workDir.path());
    WriteConfig("PA3XYZ COM1 COM1");
  }
  MainWindowProbe StartWithRigs() {
    MainWindowProbe window = Start();
    window.Window().OfferPttMethods(rigs, [] {
      return std::vector<RigModelEntry>{{1, "Hamlib", "Dummy"}, {2, "Hamlib", "NET rigctl"}};
    });
    return window;
  }
  // Opens the dialog and runs `drive` on it while it waits for the operator.
  void WithDialog(const MainWindowProbe& window, const std::function<void(PttDialog&)>& drive) {
    bool driven = false;
    QTimer::singleShot(0, &window.Window(), [&] {
      auto* dialog = qobject_cast<PttDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      drive(*dialog);
      driven = true;
    });
    window.Action("pttMethodAction")->trigger();
    EXPECT_TRUE(driven);
  }
  static void ChooseCat(PttDialog& dialog, int model) {
    dialog.methodBox->setCurrentIndex(dialog.methodBox->findData(static_cast<int>(PttMethod::HamlibCat)));
    dialog.rigModelBox->setCurrentIndex(dialog.rigModelBox->findData(model));
    dialog.rigPortBox->setText("127.0.0.1:4532");
  }

  FakePttLineMaker rigs;
};

TEST_F(PttDialogTest, TestPttKeysTheShownChoiceForOneSecond) {
  MainWindowProbe window = StartWithRigs();
  qint64 keyedFor = -1;
  bool serialKeyed = true;
  WithDialog(window, [&](PttDialog& dialog) {
    ChooseCat(dialog, 2);
    // Started before the click, so the time the click itself takes counts.
    QElapsedTimer clock;
    clock.start();
    dialog.testButton->click();
    EXPECT_TRUE(rigs.log.keyed);
    serialKeyed = serial.keyed;
    EXPECT_FALSE(dialog.testButton->isEnabled());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !rigs.log.keyed; }, 3000));
    keyedFor = clock.elapsed();
    dialog.reject();
  });
  EXPECT_GE(keyedFor, 950);
  EXPECT_LT(keyedFor, 1500);
  EXPECT_FALSE(serialKeyed);
  // Cancel goes back to the serial lines of the file's port.
  EXPECT_EQ(window.Core().PttMethodChosen().method, PttMethod::SerialLines);
  EXPECT_EQ(serial.calls.back(), "lines off");
}

TEST_F(PttDialogTest, ClosingTheDialogDuringTheTestReleasesAtOnce) {
  MainWindowProbe window = StartWithRigs();
  WithDialog(window, [&](PttDialog& dialog) {
    ChooseCat(dialog, 2);
    dialog.testButton->click();
    EXPECT_TRUE(rigs.log.keyed);
    dialog.accept();
  });
  EXPECT_FALSE(rigs.log.keyed);
  EXPECT_FALSE(window.Core().PttTestRunning());
  // The test's timer, still running, must not key or release anything later.
  const size_t calls = rigs.log.calls.size();
  QTest::qWait(1200);
  EXPECT_EQ(rigs.log.calls.size(), calls);
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(PttDialogTest, OkStoresTheChoiceAndTheNextStartUsesIt) {
  {
    MainWindowProbe window = StartWithRigs();
    WithDialog(window, [&](PttDialog& dialog) {
      ChooseCat(dialog, 2);
      dialog.buttons->button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_EQ(window.Core().PttMethodChosen().rigPort, "127.0.0.1:4532");
  }
  form.reset();
  rigs.log.calls.clear();
  serial.calls.clear();
  MainWindowProbe again = StartWithRigs();
  EXPECT_EQ(again.Core().PttMethodChosen().method, PttMethod::HamlibCat);
  EXPECT_EQ(again.Core().PttMethodChosen().rigModel, 2);
  EXPECT_EQ(rigs.log.calls.front(), "make 2");
  EXPECT_EQ(serial.calls.back(), "close");  // the file's port no longer keys
  again.Button("txButton")->click();
  EXPECT_TRUE(rigs.log.keyed);
  EXPECT_FALSE(serial.keyed);
  EXPECT_FALSE(again.Action("pttMethodAction")->isEnabled());
  again.Button("txButton")->click();
  EXPECT_FALSE(rigs.log.keyed);
  EXPECT_TRUE(again.Action("pttMethodAction")->isEnabled());
}

}  // namespace
}  // namespace qvr
