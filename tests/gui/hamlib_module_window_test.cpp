// SPDX-License-Identifier: GPL-3.0-or-later
// The window and the hamlib module: keying by the serial lines never maps
// libhamlib; the PTT method dialog and a hamlib method load it and key the
// rig; with no module the hamlib methods fail to open as an absent rig does.
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

#include <functional>
#include <string>

#include "app/ptt_dialog.h"
#include "platform/hamlib/hamlib_module.h"
#include "station/ptt_keyer.h"
#include "station/station.h"
#include "window_fixture.h"

namespace qvr {
namespace {

// Whether a library whose path contains `name` is mapped into this process.
bool Mapped(const char* name) {
  QFile maps("/proc/self/maps");
  EXPECT_TRUE(maps.open(QIODevice::ReadOnly));
  return maps.readAll().contains(name);
}

class HamlibModuleWindowTest : public WindowTest {
 protected:
  void SetUp() override {
    WindowTest::SetUp();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, workDir.path());
    WriteConfig("PA3XYZ COM1 COM1");
  }
  MainWindowProbe StartWith(HamlibModule& module) {
    MainWindowProbe window = Start();
    window.Window().OfferPttMethods(module, [&module] { return module.RigModels(); });
    return window;
  }
  // Opens the PTT method dialog, chooses `method` (and `model` for CAT), and
  // presses OK; returns how many rig models the dialog listed.
  int ChooseInDialog(const MainWindowProbe& window, PttMethod method, int model = 1) {
    int listed = -1;
    QTimer::singleShot(0, &window.Window(), [&] {
      auto* dialog = qobject_cast<PttDialog*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      listed = dialog->rigModelBox->count();
      const int index = dialog->methodBox->findData(static_cast<int>(method));
      ASSERT_GE(index, 0);
      dialog->methodBox->setCurrentIndex(index);
      dialog->rigModelBox->setCurrentIndex(dialog->rigModelBox->findData(model));
      dialog->buttons->button(QDialogButtonBox::Ok)->click();
    });
    window.Action("pttMethodAction")->trigger();
    return listed;
  }
};

TEST_F(HamlibModuleWindowTest, SerialKeyingLeavesHamlibUnloadedAndTheDummyRigLoadsAndKeysIt) {
  // No other test of this program loads the module, whatever the order.
  ASSERT_FALSE(Mapped("libhamlib")) << "loaded before the window started";
  HamlibModule module({QVR_HAMLIB_MODULE});
  MainWindowProbe window = StartWith(module);
  window.Button("txButton")->click();
  EXPECT_TRUE(serial.keyed);
  window.Button("txButton")->click();
  EXPECT_FALSE(serial.keyed);
  EXPECT_FALSE(Mapped("libhamlib"));
  EXPECT_FALSE(module.Loaded());

  EXPECT_GT(ChooseInDialog(window, PttMethod::HamlibCat, 1), 100);
  EXPECT_TRUE(Mapped("libhamlib"));
  EXPECT_EQ(window.Core().PttMethodChosen().method, PttMethod::HamlibCat);
  EXPECT_EQ(window.Core().PttMethodChosen().rigModel, 1);
  EXPECT_TRUE(window.Core().PttOpen());
  window.Button("txButton")->click();
  EXPECT_TRUE(window.Core().View().transmitting);
  window.Button("txButton")->click();
  EXPECT_FALSE(window.Core().View().transmitting);
  EXPECT_FALSE(serial.keyed);
  EXPECT_TRUE(messages.shown.empty()) << messages.shown.front().text;
}

TEST_F(HamlibModuleWindowTest, WithoutTheModuleTheHamlibMethodsSayTheyCannotOpen) {
  const struct {
    PttMethod method;
    const char* text;
  } cases[] = {
      {PttMethod::HamlibCat, kCannotOpenRigText},
      {PttMethod::Cm108, kCannotOpenCm108Text},
  };
  HamlibModule missing({"/nonexistent/quillonvr-hamlib.so"});
  MainWindowProbe window = StartWith(missing);
  for (const auto& c : cases) {
    messages.shown.clear();
    EXPECT_EQ(ChooseInDialog(window, c.method), 0);
    EXPECT_EQ(window.Core().PttMethodChosen().method, c.method);
    EXPECT_FALSE(window.Core().PttOpen());
    ASSERT_EQ(messages.shown.size(), 1u);
    EXPECT_EQ(messages.shown[0].text, c.text);
  }
}

}  // namespace
}  // namespace qvr
