// SPDX-License-Identifier: GPL-3.0-or-later
// The window's own handlers: start-up, speed and tuning, menu items.
#include "app/form1.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>

#include "app/image_view.h"
#include "app/radio_group.h"
#include "app/speed_tuning.h"
#include "app/transceiver.h"
#include "platform/help_opener.h"
#include "platform/message_box.h"
#include "platform/qt/event_fd_wakeup.h"

namespace qvr {

// Connects the window's controls, timers and menu to the Transceiver in core_, which holds the
// station's state. The constructor builds and wires everything, but capture opens only in
// FormActivate, which runs once, from the first activation or just after the first show.
// ApplySpeedMode is the shared path for start-up and for each later speed change: it stops running
// capture, resets the speed-dependent state and restarts capture. The slider and mouse handlers
// copy control positions into core_, and closing the window shuts core_ down.
TForm1::TForm1(WindowServices services, QWidget* parent) : QMainWindow(parent), services_(services) {
  BuildControls();
  BuildMenu();
  BuildTimers();
  SetTabOrder();
  // Image3 and Image2 must exist by now, since the core is given their surfaces.
  core_ = new Transceiver(services_.messages, services_.soundIn, services_.soundOut, services_.serial,
                          Image3->Surface(), Image2->Surface());
  drainWakeup_ = new EventFdWakeup(this);
  core_->capture.SetWakeup(drainWakeup_);
  captureReopen_ = new QTimer(this);
  captureReopen_->setSingleShot(true);
  captureReopen_->setInterval(CaptureHandover::kReopenIntervalMs);
  // Wired last, because the handlers use core_ and the timers, and so that values set while
  // building the controls do not trigger them.
  WireEvents();
}

// Deleted here, while the child widgets still exist: Qt destroys them, with the surfaces and the
// wakeup handed to the core, only after this body.
TForm1::~TForm1() { delete core_; }

void TForm1::WireEvents() {
  connect(Image3, &ImageView::MouseMovedAt, this, [this](int x, int) { Image3MouseMove(x); });
  connect(Image3, &ImageView::MouseReleasedAt, this, [this](int x, int) { Image3MouseUp(x); });
  connect(TrackBar1, &QSlider::valueChanged, this, [this] { TrackBar1Change(); });
  connect(TrackBar3, &QSlider::valueChanged, this, [this] { TrackBar3Change(); });
  connect(RadioGroup3, &RadioGroup::Clicked, this, [this] { RadioGroup3Click(); });
  connect(Exit1, &QAction::triggered, this, [this] { Exit1Click(); });
  connect(About2, &QAction::triggered, this, [this] { About2Click(); });
  connect(HelpDutch1, &QAction::triggered, this, [this] { HelpDutch1Click(); });
  connect(HelpEnglish1, &QAction::triggered, this, [this] { HelpEnglish1Click(); });
  connect(SetUp1, &QAction::triggered, this, [this] { SetUp1Click(); });
  connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { BitBtn2Click(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
  connect(Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
  connect(Button9, &QPushButton::clicked, this, [this] { Button9Click(); });
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  connect(Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });
  connect(Timer3, &QTimer::timeout, this, [this] { Timer3Timer(); });
  connect(Timer4, &QTimer::timeout, this, [this] { Timer4Timer(); });
  connect(captureReopen_, &QTimer::timeout, this, [this] {
    // The timer is single-shot, so each failed retry has to arm the next one.
    if (!core_->capture.RetryOpenCapture(core_->sampleRate)) ArmCaptureReopen();
  });
  connect(drainWakeup_, &EventFdWakeup::Woken, this, [this] {
    // A wakeup matters only while the drain sleeps; otherwise Timer3 is left as it is.
    if (!drainSleeping_) return;
    drainSleeping_ = false;
    Timer3->start();
  });
}

// The activation sequence runs once, at the window's first activation. Where
// no window manager ever activates the window (a bare X server, a second
// window in one process), it runs as soon as the window has been shown.
bool TForm1::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate && !activated_) FormActivate();
  return QMainWindow::event(event);
}

void TForm1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Waits for the event loop, so an activation that arrives first wins and the check below skips
  // the second run.
  QTimer::singleShot(0, this, [this] {
    if (!activated_) FormActivate();
  });
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  // Pointer over the bare window surface (not over a control): FormMouseMove.
  if (watched == centralWidget() && event->type() == QEvent::MouseMove) {
    auto* move = static_cast<QMouseEvent*>(event);
    // childAt returns null only where no visible child lies under the pointer.
    if (centralWidget()->childAt(move->position().toPoint()) == nullptr) FormMouseMove();
  }
  return QMainWindow::eventFilter(watched, event);
}

void TForm1::FormActivate() {
  if (activated_) return;
  activated_ = true;  // raised first: the message boxes below run nested event loops
  Transceiver& c = *core_;
  if (!c.LoadStationConfig()) RadioGroup1->SetItemIndex(4);
  // These two flags steer ApplySpeedMode below: it takes the default tuning frequency, and it
  // neither stops nor restarts a capture that has not been opened yet.
  c.firstActivation = true;
  c.captureRunning = false;
  ApplySpeedMode();
  // Opened after ApplySpeedMode, which sets the sample rate passed here.
  c.capture.OpenCapture(c.sampleRate);
  c.captureRunning = true;
  ArmCaptureReopen();
  c.playback.SetBeacon(false);
  // Measured after ApplySpeedMode has given Image3 its width for the chosen speed.
  c.scrollRects = ComputeScrollRects(Image3->width(), Image3->height(), Image2->width(), Image2->height());
  c.rampTable = BuildRampTable();
  c.ActivateDisplays();
}

void TForm1::ApplySpeedMode() {
  Transceiver& c = *core_;
  if (c.captureRunning) c.capture.StopForSpeedChange();
  // A negative index, meaning no selection, falls back to speed 0.
  const int mode = std::max(0, RadioGroup3->ItemIndex());
  c.SetSpeed(mode);
  const SpeedSettings& speed = SettingsForSpeed(mode);
  Label5->move(speed.rightLabelLeft, Label5->y());
  Label5->setText(speed.rightLabel);
  Image3->resize(speed.waterfallWidth, Image3->height());
  c.capture.ResetForSpeedChange();
  c.playback.SetTransmitting(false);
  c.sampleRate = kSampleRate;
  c.analyser.RebuildWindowTable(c.fftSize);
  UpdatePlotGain();
  ShowPosition(Memo1, TrackBar1->value());
  c.plotThreshold = static_cast<float>(TrackBar3->value());
  ShowPosition(Memo2, TrackBar3->value());
  // Only the first pass sets the default frequency; later speed changes keep the operator's tuning
  // and derive from it again.
  if (c.firstActivation) {
    c.tuneFrequency = kDefaultTuneFrequency;
    DeriveTuning(kDefaultTuneFrequency);
    c.firstActivation = false;
  } else {
    DeriveTuning(c.tuneFrequency);
  }
  c.playback.ResetForSpeedApply();
  Button1->setEnabled(true);
  Button3->setEnabled(false);
  Button9->setEnabled(false);
  FocusSendBox();
  // Capture restarts last, once the window table, gain, threshold and tuning all fit the new
  // speed.
  if (c.captureRunning) c.capture.RestartAfterSpeedChange();
}

void TForm1::UpdatePlotGain() { core_->SetPlotGainFromPosition(TrackBar1->value()); }

void TForm1::DeriveTuning(float frequency) { core_->DeriveTuning(frequency); }

void TForm1::ShowPosition(QPlainTextEdit* memo, int position) {
  memo->clear();
  memo->insertPlainText(QString::number(position));
}

void TForm1::FocusSendBox() { Memo4->setFocus(Qt::OtherFocusReason); }

void TForm1::RadioGroup3Click() { ApplySpeedMode(); }

void TForm1::TrackBar1Change() {
  UpdatePlotGain();
  ShowPosition(Memo1, TrackBar1->value());
  // Moving a slider hands the keyboard back to the send box, so typing can go on at once.
  FocusSendBox();
}

void TForm1::TrackBar3Change() {
  core_->plotThreshold = static_cast<float>(TrackBar3->value());
  ShowPosition(Memo2, TrackBar3->value());
  FocusSendBox();
}

void TForm1::Image3MouseMove(int x) {
  Label7->setText(QString::fromStdString(FormatReadout(ReadoutFrequency(core_->speedMode, x))));
  Label7->adjustSize();
  // The readout stays up until the pointer moves over the bare window surface, where FormMouseMove
  // hides it.
  Panel2->show();
}

void TForm1::Image3MouseUp(int x) {
  // Stored as well as applied, because ApplySpeedMode derives the tuning from this value after a
  // speed change.
  core_->tuneFrequency = ClickFrequency(core_->speedMode, x);
  DeriveTuning(core_->tuneFrequency);
}

void TForm1::FormMouseMove() { Panel2->hide(); }

// Goes through closeEvent, so the menu item shuts the core down just as closing the window does.
void TForm1::Exit1Click() { close(); }

void TForm1::About2Click() {
  services_.messages.Show("Information",
                          "QuillonVR A Slow Form of FeldHell\n"
                          "For VHF Comms via Aircraft Reflections\n"
                          "Under Development by Orrin Tamsell KORVA\n"
                          "March 2006",
                          MessageIcon::None);
}

void TForm1::HelpDutch1Click() { services_.help.OpenHelpPage("qvlnhelp-nl-def-02.htm"); }

void TForm1::HelpEnglish1Click() { services_.help.OpenHelpPage("qvlnhelp.htm"); }

void TForm1::keyPressEvent(QKeyEvent* event) {
  // While the set-up panel is shown, OK is the window's default button and
  // Cancel its cancel button. Keys reach here only when the focused control
  // did not take them: Enter in a text box still breaks the line.
  if (Panel1->isVisible()) {
    // Key_Return is the main key and Key_Enter the one on the keypad. Returning here keeps a
    // handled key from the base class.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      BitBtn1Click();
      return;
    }
    if (event->key() == Qt::Key_Escape) {
      BitBtn2Click();
      return;
    }
  }
  QMainWindow::keyPressEvent(event);
}

void TForm1::closeEvent(QCloseEvent* event) {
  // The core stops before the window closes; the object itself lives until the destructor.
  core_->Shutdown();
  QMainWindow::closeEvent(event);
}

}  // namespace qvr
