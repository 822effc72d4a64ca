// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <stdexcept>
#include <string>

#include "app/image_view.h"
#include "app/log_menu.h"
#include "app/main_window.h"
#include "app/radio_group.h"
#include "app/step_driver.h"

namespace qvr {

// The tests' way into a MainWindow: controls, menu items and timers by their
// object names (their field names in MainWindow), the operator's clicks, the
// periodic steps one turn at a time, and the station read-only.
class MainWindowProbe {
 public:
  explicit MainWindowProbe(MainWindow& window) : window_(&window) {}

  MainWindow& Window() const { return *window_; }
  const Station& Core() const { return window_->Core(); }

  // Fails the test (an exception) when the window has no such object.
  template <class T>
  T* Find(const char* name) const {
    T* found = window_->findChild<T*>(QString::fromLatin1(name));
    if (!found) throw std::logic_error(std::string("the window has no ") + name);
    return found;
  }
  QPushButton* Button(const char* name) const { return Find<QPushButton>(name); }
  QPlainTextEdit* Box(const char* name) const { return Find<QPlainTextEdit>(name); }
  QLabel* Label(const char* name) const { return Find<QLabel>(name); }
  RadioGroup* Group(const char* name) const { return Find<RadioGroup>(name); }
  ImageView* Image(const char* name) const { return Find<ImageView>(name); }
  QAction* Action(const char* name) const { return Find<QAction>(name); }
  QTimer* Timer(const char* name) const { return Find<QTimer>(name); }
  LogMenu* Log() const { return Find<LogMenu>("logMenu"); }

  // A click on a button or a menu item, delivered as the control's signal
  // delivers it: also where the control is disabled, as a click that came
  // in before the disable would.
  void Click(const char* name) const {
    QObject* control = Find<QObject>(name);
    if (auto* button = qobject_cast<QAbstractButton*>(control)) {
      emit button->clicked();
    } else if (auto* action = qobject_cast<QAction*>(control)) {
      emit action->triggered();
    } else {
      throw std::logic_error(std::string(name) + " is no button or menu item");
    }
  }
  // A click on an item of the Speed group.
  void ChooseSpeed(int item) const {
    RadioGroup* speed = Group("speedGroup");
    speed->SetItemIndex(item);
    emit speed->Clicked(item);
  }
  // The pointer over the waterfall's column x, and a click there.
  void PointAt(int x) const { emit Image("waterfall")->MouseMovedAt(x, 0); }
  void ClickWaterfall(int x) const { emit Image("waterfall")->MouseReleasedAt(x, 0); }

  // One turn of a periodic step, as its timer runs it.
  void DrainTick() const { Steps().DrainStep(); }
  void ReceiveTick() const { Steps().ReceiveStep(); }
  void RefillTick() const { Steps().RefillStep(); }
  void CwIdLockoutEnded() const { window_->CwIdLockoutEnded(); }
  // The transmit periods' edge timer runs out.
  void PeriodEdge() const { window_->PeriodEdgeReached(); }
  // Whether a step is on; it counts as on while it sleeps.
  bool DrainEnabled() const { return Steps().DrainOn(); }
  bool ReceiveTicksEnabled() const { return Steps().ReceiveOn(); }
  bool RefillPollEnabled() const { return Steps().RefillOn(); }

 private:
  StepDriver& Steps() const { return *window_->steps_; }

  MainWindow* window_;
};

}  // namespace qvr
