// SPDX-License-Identifier: GPL-3.0-or-later
// The window's own handlers: start-up, speed and tuning, menu items, and the
// mirror of the station's state.
#include "app/main_window.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTextCursor>
#include <QTimer>

#include <algorithm>

#include "app/cursor_blink_timeout.h"
#include "app/image_view.h"
#include "app/log_menu.h"
#include "app/network_link.h"
#include "app/program_settings.h"
#include "app/radio_group.h"
#include "app/read_text_strip.h"
#include "app/send_box_feed.h"
#include "app/step_driver.h"
#include "common/tuning.h"
#include "platform/help_opener.h"
#include "platform/message_box.h"
#include "station/station.h"
#include "station/station_config.h"

namespace qvr {
namespace {

// Each toggle button shows the action its next click takes.
// Armed for timed periods, a click disarms, also while keyed.
const char* TxButtonCaption(const StationView& view) {
  // Tested first because it overrides the keyed state: armed and keyed at once still reads
  // "Disarm", not "Tx OFF".
  if (view.armedForPeriods) return "Disarm";
  return view.txButtonShowsOff ? "Tx OFF" : "Tx ON";
}
const char* TuneButtonCaption(const StationView& view) {
  return view.tuneButtonShowsCancel ? "Tune Up Cancel" : "Tune Up";
}
const char* BeaconButtonCaption(const StationView& view) {
  return view.beaconButtonShowsOff ? "Beacon OFF" : "Beacon ON";
}

}  // namespace

// The order matters. The controls come first, since the feed, the station and the stored choices
// all use them; signals are wired only after the starting values are set, so setting them runs no
// handler. The log menu follows the station because it is given a reference to it.
MainWindow::MainWindow(WindowServices services, QWidget* parent) : QMainWindow(parent), services_(services) {
  BuildControls();
  BuildMenu();
  BuildTimers();
  NameControls();
  SetTabOrder();
  textBoxes_ = std::make_unique<SendBoxFeed>(*sendBox, *sentBox, *beaconBox);
  // The station is handed the drawing surfaces of both pictures and the text box feed, so all
  // three must exist by now. As a member declared after textBoxes_, station_ is also destroyed
  // before it.
  station_ =
      std::make_unique<Station>(StationServices{services_.messages, services_.soundIn, services_.soundOut,
                                                services_.serial, waterfall->Surface(), plot->Surface(), *textBoxes_});
  steps_ = new StepDriver(*station_, this);
  steps_->SetSlotAnalysedListener([this] { ShowAnalysedSlot(); });
  steps_->SetStationChangedListener([this] { MirrorStation(); });
  // The sliders send no change until they are moved, so their starting positions are passed on by
  // hand.
  station_->SetSensitivity(sensitivitySlider->value());
  station_->SetThreshold(thresholdSlider->value());
  // A box shown by the station waits in a nested event loop: the window
  // shows the station's state first, so its timers and buttons are right.
  station_->SetViewListener([this] { MirrorStation(); });
  const ReceiverKind receiver = ProgramSettings::Receiver();
  station_->SetReceiver(receiver);
  // Not wired yet, so ticking the item does not run TrackingToggled, which would store the choice
  // again and move the focus.
  trackingAction->setChecked(receiver == ReceiverKind::Tracking);
  const float capture = ProgramSettings::CaptureHalfRange();
  station_->SetCaptureRange(capture);
  for (size_t i = 0; i < captureRangeActions.size(); ++i) {
    // The cast puts both sides in float, the same conversion WireEvents makes for the value a
    // click stores, so the exact comparison works on like values.
    captureRangeActions[i]->setChecked(static_cast<float>(kCaptureRangeChoices[i]) == capture);
  }
  ShowTrackedFrequency();
  BuildReadText();
  BuildStacking();
  WireEvents();
  logMenu = new LogMenu(*this, LogMenu::Pictures{*waterfall, *plot}, services_, *station_);
  logMenu->setObjectName("logMenu");
  // Text marked in the read text strip, while it is shown, names the other station.
  logMenu->SetSelectedReadText(
      [this] { return readTextAction->isChecked() ? readTextStrip->textCursor().selectedText() : QString(); });
  BuildPeriodMenu();
  new CursorBlinkTimeout(this);  // the window owns it
}

// Defined here, where Station and SendBoxFeed are complete types: the header only declares them,
// and unique_ptr needs the full type to delete its object.
MainWindow::~MainWindow() = default;

bool MainWindow::Activated() const { return station_->Activated(); }

// Connects each control to its handler, with the window as context object so that a connection
// ends with the window. The sliders' valueChanged and the tracking item's toggled also fire when
// code changes the value; triggered does not fire on setChecked, so ticking a capture range from
// code stores nothing.
void MainWindow::WireEvents() {
  connect(waterfall, &ImageView::MouseMovedAt, this, [this](int x, int) { WaterfallPointerMoved(x); });
  connect(waterfall, &ImageView::MouseReleasedAt, this, [this](int x, int) { WaterfallClicked(x); });
  connect(sensitivitySlider, &QSlider::valueChanged, this, [this] { SensitivityChanged(); });
  connect(thresholdSlider, &QSlider::valueChanged, this, [this] { ThresholdChanged(); });
  connect(speedGroup, &RadioGroup::Clicked, this, [this] { SpeedClicked(); });
  connect(exitAction, &QAction::triggered, this, [this] { ExitClicked(); });
  connect(aboutAction, &QAction::triggered, this, [this] { AboutClicked(); });
  connect(helpDutchAction, &QAction::triggered, this, [this] { HelpDutchClicked(); });
  connect(helpEnglishAction, &QAction::triggered, this, [this] { HelpEnglishClicked(); });
  connect(setUpAction, &QAction::triggered, this, [this] { SetUpClicked(); });
  connect(setupOkButton, &QPushButton::clicked, this, [this] { SetupOkClicked(); });
  connect(setupCancelButton, &QPushButton::clicked, this, [this] { SetupCancelClicked(); });
  connect(txButton, &QPushButton::clicked, this, [this] { TxClicked(); });
  connect(beaconButton, &QPushButton::clicked, this, [this] { BeaconClicked(); });
  connect(cwIdButton, &QPushButton::clicked, this, [this] { CwIdClicked(); });
  connect(tuneButton, &QPushButton::clicked, this, [this] { TuneUpClicked(); });
  connect(cwIdLockoutTimer, &QTimer::timeout, this, [this] { CwIdLockoutEnded(); });
  connect(trackingAction, &QAction::toggled, this, [this](bool on) { TrackingToggled(on); });
  for (size_t i = 0; i < captureRangeActions.size(); ++i) {
    // Captured by value, so each item keeps its own range after the loop has moved on.
    const auto hz = static_cast<float>(kCaptureRangeChoices[i]);
    connect(captureRangeActions[i], &QAction::triggered, this, [this, hz] { CaptureRangeChosen(hz); });
  }
}

// The activation sequence runs once, at the window's first activation. Where
// no window manager ever activates the window (a bare X server, a second
// window in one process), it runs as soon as the window has been shown.
bool MainWindow::event(QEvent* event) {
  // The activation runs before the base class handles the event. Later activations find
  // Activated() true and pass straight through.
  if (event->type() == QEvent::WindowActivate && !Activated()) ActivateOnce();
  return QMainWindow::event(event);
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // A zero timer fires from the event loop, after this handler has returned. If the window was
  // activated in the meantime, the check inside makes it do nothing; with the window as context it
  // is dropped if the window is destroyed first.
  QTimer::singleShot(0, this, [this] {
    if (!Activated()) ActivateOnce();
  });
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // Pointer over the bare window surface (not over a control): PointerOverWindow.
  if (watched == centralWidget() && event->type() == QEvent::MouseMove) {
    auto* move = static_cast<QMouseEvent*>(event);
    // The event's position is relative to the watched widget, here the central widget itself, so
    // childAt can take it without mapping.
    if (centralWidget()->childAt(move->position().toPoint()) == nullptr) PointerOverWindow();
  }
  return QMainWindow::eventFilter(watched, event);
}

// Starts the station with the chosen speed and the current picture sizes, then shows what it
// reports. Both callers test Activated() too, but the guard here keeps the run-once rule in one
// place.
void MainWindow::ActivateOnce() {
  if (station_->Activated()) return;
  const bool configRead =
      station_->Activate(SpeedFromIndex(speedGroup->ItemIndex()),
                         DisplaySizes{waterfall->width(), waterfall->height(), plot->width(), plot->height()});
  // Without a configuration the port choice falls back to no port. The dereference relies on the
  // group having an item for kNoPort.
  if (!configRead) pttPortGroup->SetItemIndex(*ItemForPortName(kNoPort));
  ShowSpeed(station_->View());
  MirrorStation();
  FocusSendBox();
}

void MainWindow::ShowSpeed(const StationView& view) {
  const SpeedTraits& traits = TraitsOf(view.speed);
  rightScaleLabel->move(traits.rightLabelLeft, rightScaleLabel->y());
  rightScaleLabel->setText(traits.rightLabel);
  // The waterfall starts at 0 Hz at 12 characters per minute.
  leftScaleLabel->setText(traits.leftLabel);
  for (QLabel* label : {rightScaleLabel, leftScaleLabel}) {
    // Runs after setText because sizeHint depends on the text. A label only grows: 40 wide with
    // text needing 55 it becomes 55, and a later text needing 30 leaves it at 55.
    label->resize(std::max(label->width(), label->sizeHint().width()), label->height());
  }
  waterfall->resize(traits.waterfallWidth, waterfall->height());
  ShowPosition(sensitivityValue, sensitivitySlider->value());
  ShowPosition(thresholdValue, thresholdSlider->value());
}

// Takes one snapshot of the view and sets every control from it, so captions, indicators and
// enabled states agree with each other. It is called repeatedly, also from a nested event loop, so
// anything that should happen once per change must compare with what was shown before.
void MainWindow::MirrorStation() {
  const StationView view = station_->View();
  txButton->setText(TxButtonCaption(view));
  tuneButton->setText(TuneButtonCaption(view));
  beaconButton->setText(BeaconButtonCaption(view));
  txIndicator->setVisible(view.TxIndicatorShown());
  beaconIndicator->setVisible(view.BeaconIndicatorShown());
  txButton->setEnabled(view.txButtonEnabled);
  cwIdButton->setEnabled(view.cwIdEnabled);
  tuneButton->setEnabled(view.tuneEnabled);
  setUpAction->setEnabled(view.setUpEnabled);
  // Null until OfferPttMethods has made the item.
  if (pttMethodAction) pttMethodAction->setEnabled(view.setUpEnabled);
  speedGroup->setEnabled(view.speedChoiceEnabled);
  // A speed change or retune stacks again.
  ShowStackedText();
  // Acts only when transmission starts or ends; otherwise each mirror would pull the focus back to
  // the send box. Starting hides the set-up panel, ending does not bring it back.
  if (view.transmitting != transmittingShown_) {
    transmittingShown_ = view.transmitting;
    // An OK pressed during transmission would close and reopen the keyed port.
    if (view.transmitting) setupPanel->hide();
    FocusSendBox();
  }
  ShowPeriodState(view);
  steps_->ViewChanged(view);
  ReportStatus();
}

// Refreshes the pictures, the tracked frequency and the texts after a receive step. Buttons and
// indicators are left to MirrorStation.
void MainWindow::ShowAnalysedSlot() {
  waterfall->ShowChanges();
  plot->ShowChanges();
  ShowTrackedFrequency();
  ShowReadText();
  ShowStackedText();
  ReportReadText();
  ReportStatus();
}

void MainWindow::ShowPosition(QPlainTextEdit* memo, int position) {
  // insertPlainText adds at the cursor, so without clearing, 50 followed by 60 would leave both
  // numbers in the box.
  memo->clear();
  memo->insertPlainText(QString::number(position));
}

void MainWindow::FocusSendBox() { sendBox->setFocus(Qt::OtherFocusReason); }

// The station takes the speed first; the scale, waterfall width and captions are then read back
// from its view.
void MainWindow::SpeedClicked() {
  station_->SetSpeed(SpeedFromIndex(speedGroup->ItemIndex()));
  ShowTrackedFrequency();
  ShowSpeed(station_->View());
  MirrorStation();
  FocusSendBox();
}

void MainWindow::SensitivityChanged() {
  station_->SetSensitivity(sensitivitySlider->value());
  ShowPosition(sensitivityValue, sensitivitySlider->value());
  FocusSendBox();
}

void MainWindow::ThresholdChanged() {
  station_->SetThreshold(thresholdSlider->value());
  ShowPosition(thresholdValue, thresholdSlider->value());
  FocusSendBox();
}

void MainWindow::WaterfallPointerMoved(int x) {
  // The column is converted with the station's current speed, since the same x stands for another
  // frequency at another speed. The panel then stays until the pointer reaches bare window
  // surface.
  readoutValue->setText(QString::fromStdString(FormatReadout(ReadoutFrequency(station_->View().speed, x))));
  readoutPanel->show();
}

// Unlike the speed and slider handlers, this leaves the keyboard focus where it is.
void MainWindow::WaterfallClicked(int x) {
  station_->TuneToColumn(x);
  ShowTrackedFrequency();
  ShowStackedText();
}

void MainWindow::TrackingToggled(bool on) {
  const ReceiverKind receiver = on ? ReceiverKind::Tracking : ReceiverKind::PeakScan;
  station_->SetReceiver(receiver);
  // Stored at once, so the constructor finds this choice at the next start.
  ProgramSettings::SetReceiver(receiver);
  ShowTrackedFrequency();
  ShowReadText();
  ShowStackedText();
  FocusSendBox();
}

void MainWindow::CaptureRangeChosen(float halfRangeHz) {
  station_->SetCaptureRange(halfRangeHz);
  ProgramSettings::SetCaptureHalfRange(halfRangeHz);
  ShowTrackedFrequency();
  FocusSendBox();
}

void MainWindow::ShowTrackedFrequency() {
  const StationView view = station_->View();
  // The peak scan receiver has no tracked frequency to show, so an earlier reading is removed.
  if (view.receiver != ReceiverKind::Tracking) {
    trackedFrequencyLabel->clear();
    return;
  }
  // One decimal, rounded: 1234.56 shows as "Tracking 1234.6 Hz".
  trackedFrequencyLabel->setText(QString("Tracking %1 Hz").arg(static_cast<double>(view.trackedFrequency), 0, 'f', 1));
}

void MainWindow::PointerOverWindow() { readoutPanel->hide(); }

// Goes through close(), so the menu item takes the same shutdown path in closeEvent as the
// window's own close button.
void MainWindow::ExitClicked() { close(); }

void MainWindow::AboutClicked() {
  services_.messages.Show("Information",
                          "QuillonVR A Slow Form of FeldHell\n"
                          "For VHF Comms via Aircraft Reflections\n"
                          "Under Development by Orrin Tamsell KORVA\n"
                          "March 2006",
                          MessageIcon::None);
}

void MainWindow::HelpDutchClicked() { services_.help.OpenHelpPage("qvlnhelp-nl-def-02.htm"); }

void MainWindow::HelpEnglishClicked() { services_.help.OpenHelpPage("qvlnhelp.htm"); }

void MainWindow::keyPressEvent(QKeyEvent* event) {
  // While the set-up panel is shown, OK is the window's default button and
  // Cancel its cancel button. Keys reach here only when the focused control
  // did not take them: Enter in a text box still breaks the line.
  if (setupPanel->isVisible()) {
    // Key_Return is the main key, Key_Enter the one on the keypad.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
      SetupOkClicked();
      return;
    }
    if (event->key() == Qt::Key_Escape) {
      SetupCancelClicked();
      return;
    }
  }
  QMainWindow::keyPressEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // The station stops first, so the status reported next is the one after shutdown, and it goes
  // out before the network link is stopped.
  station_->Shutdown();
  ReportStatus();
  if (network) network->Stop();  // the Close, once the transmitter is released
  QMainWindow::closeEvent(event);
}

}  // namespace qvr
