// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMainWindow>

#include <cstdint>
#include <string>

#include "app/display_tables.h"

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QTimer;

namespace qvr {

class HelpOpener;
class ImageView;
class MessageBox;
class SerialLine;
class SoundInput;
class SoundOutput;
class Transceiver;
class EventFdWakeup;

// The platform services the window uses; tests pass fakes.
struct WindowServices {
  MessageBox& messages;
  HelpOpener& help;
  SoundInput& soundIn;
  SoundOutput& soundOut;
  SerialLine& serial;
};

class RadioGroup;

// The main window. It owns the controls and wires their events to the station
// core; all program state lives in this object (and the objects it owns), so
// two windows can run side by side.
class TForm1 final : public QMainWindow {
  Q_OBJECT
 public:
  explicit TForm1(WindowServices services, QWidget* parent = nullptr);
  ~TForm1() override;

  // Controls, named as the program has always named them.
  ImageView* Image3 = nullptr;  // waterfall
  ImageView* Image2 = nullptr;  // Hell receive plot
  QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr,
         *Label6 = nullptr, *Label7 = nullptr, *Label8 = nullptr, *Label9 = nullptr, *Label10 = nullptr,
         *Label11 = nullptr, *Label12 = nullptr;
  QSlider *TrackBar1 = nullptr, *TrackBar3 = nullptr;
  QPlainTextEdit *Memo1 = nullptr, *Memo2 = nullptr, *Memo3 = nullptr, *Memo4 = nullptr, *Memo5 = nullptr,
                 *Memo6 = nullptr;
  QFrame *Panel1 = nullptr, *Panel2 = nullptr;
  QLabel *Panel3 = nullptr, *Panel4 = nullptr;  // indicator panels with a centred caption
  RadioGroup *RadioGroup1 = nullptr, *RadioGroup3 = nullptr;
  QPushButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr, *Button9 = nullptr;
  QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr;
  QMenu *File1 = nullptr, *Help1 = nullptr;
  QAction *Exit1 = nullptr, *SetUp1 = nullptr, *HelpDutch1 = nullptr, *HelpEnglish1 = nullptr, *About2 = nullptr;
  QTimer *Timer1 = nullptr, *Timer2 = nullptr, *Timer3 = nullptr, *Timer4 = nullptr;

  Transceiver& Core() { return *core_; }
  // Whether the capture drain (Timer3) and the refill poll (Timer2) are on.
  // Each sleeps while it can have nothing to do, instead of waking the window
  // every 2 or 10 ms; it counts as on while it sleeps.
  bool DrainEnabled() const;
  bool RefillPollEnabled() const;
  bool Activated() const { return activated_; }

  // Event handlers.
  void FormActivate();
  void FormMouseMove();
  void Image3MouseMove(int x);
  void Image3MouseUp(int x);
  void TrackBar1Change();
  void TrackBar3Change();
  void RadioGroup3Click();
  void Exit1Click();
  void About2Click();
  void HelpDutch1Click();
  void HelpEnglish1Click();
  void SetUp1Click();
  void BitBtn1Click();
  void BitBtn2Click();
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button9Click();
  void Timer1Timer();
  void Timer2Timer();
  void Timer3Timer();
  void Timer4Timer();

  // The speed apply: also the receiver's reset.
  void ApplySpeedMode();
  void UpdatePlotGain();
  void DeriveTuning(float frequency);

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildControls();
  void BuildMenu();
  void BuildTimers();
  void SetTabOrder();
  void WireEvents();
  void FocusSendBox();
  void ShowPosition(QPlainTextEdit* memo, int position);
  void StartTransmit();
  void StopTransmit();
  // Starts the wait for the next silent capture reopen when receiving has no device.
  void ArmCaptureReopen();

  WindowServices services_;
  Transceiver* core_ = nullptr;
  EventFdWakeup* drainWakeup_ = nullptr;
  QTimer* captureReopen_ = nullptr;  // single shot, runs only while capture is down
  bool drainSleeping_ = false;
  bool refillPollSleeping_ = false;
  bool activated_ = false;
};

}  // namespace qvr
