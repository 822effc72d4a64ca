// SPDX-License-Identifier: GPL-3.0-or-later
// The window's controls, menu, timers and tab order, as the program has
// always laid them out. Positions are relative to the client area below the
// menu bar, which is 792 x 545 pixels.
#include <QAction>
#include <QActionGroup>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <utility>

#include "app/image_view.h"
#include "app/main_window.h"
#include "app/program_font.h"
#include "app/program_settings.h"
#include "app/radio_group.h"
#include "app/upper_case_typing.h"
#include "common/display_geometry.h"
#include "platform/qt/image_surface.h"

namespace qvr {
namespace {

constexpr int kClientWidth = 792;
constexpr int kClientHeight = 545;

QLabel* MakeLabel(QWidget* parent, int left, int top, int width, int height, const QString& text) {
  // Labels size themselves to their text, as the layout expects.
  auto* label = new QLabel(text, parent);
  label->setGeometry(left, top, width, height);
  if (!text.isEmpty()) label->resize(std::max(width, label->sizeHint().width()), height);
  return label;
}

QPlainTextEdit* MakeMemo(QWidget* parent, int left, int top, int width, int height) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setGeometry(left, top, width, height);
  memo->setTabChangesFocus(true);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  return memo;
}

// A text box one line high: no margin around the text, so the whole line,
// descenders included, fits inside the window's 17 pixels.
void FitOneLine(QPlainTextEdit* memo) {
  memo->document()->setDocumentMargin(1);
  memo->setContentsMargins(0, 0, 0, 0);
  memo->setFrameStyle(QFrame::Box | QFrame::Plain);
  memo->setLineWidth(1);
}

QPushButton* MakeButton(QWidget* parent, int left, int top, int width, int height, const QString& caption) {
  auto* button = new QPushButton(caption, parent);
  button->setGeometry(left, top, width, height);
  button->setAutoDefault(false);
  return button;
}

constexpr double kLeastTickSpacing = 4.0;  // pixels

QSlider* MakeTrackBar(QWidget* parent, int left, int top, int width, int height, int min, int max, int position,
                      int tickInterval) {
  auto* bar = new QSlider(Qt::Horizontal, parent);
  bar->setGeometry(left, top, width, height);
  bar->setRange(min, max);
  bar->setValue(position);
  bar->setTickPosition(QSlider::TicksBelow);
  // Ticks closer than a few pixels run together into a bar: draw every
  // fifth or tenth position then; the slider still moves one at a time.
  while (max > min && width / (static_cast<double>(max - min) / tickInterval) < kLeastTickSpacing) {
    tickInterval = tickInterval == 1 ? 5 : tickInterval * 2;
  }
  bar->setTickInterval(tickInterval);
  bar->setPageStep(1);
  return bar;
}

void SetBackground(QWidget* widget, ColorRef colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, QColor(ToQRgb(colour)));
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

QLabel* MakeIndicator(QWidget* parent, int left, int top, int width, int height, const QString& caption,
                      ColorRef colour) {
  auto* panel = new QLabel(caption, parent);
  panel->setGeometry(left, top, width, height);
  panel->setAlignment(Qt::AlignCenter);
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  SetBackground(panel, colour);
  panel->hide();
  return panel;
}

}  // namespace

void MainWindow::BuildControls() {
  setWindowTitle("QuillonVR for Aircraft Scatter by KORVA V1.2");
  setFont(ProgramFont());
  auto* client = new QWidget(this);
  client->setFixedSize(kClientWidth, kClientHeight);
  client->setMouseTracking(true);
  client->installEventFilter(this);
  setCentralWidget(client);
  move(119, 110);

  // Display surfaces. The waterfall's surface keeps 600 columns at every speed.
  waterfall = new ImageView(kWaterfallWidth, kWaterfallHeight, client);
  waterfall->setGeometry(0, 16, kWaterfallWidth, kWaterfallHeight);
  plot = new ImageView(kPlotWidth, kPlotHeight, client);
  plot->setGeometry(8, 104, kPlotWidth, kPlotHeight);
  leftScaleLabel = MakeLabel(client, 0, 0, 34, 13, "700 Hz");
  rightScaleLabel = MakeLabel(client, 568, 0, 40, 13, "1506 Hz");

  // Sensitivity, threshold and the frequency read-out.
  sensitivityLabel = MakeLabel(client, 616, 8, 72, 13, "Waterfall Sens.");
  sensitivitySlider = MakeTrackBar(client, 616, 24, 121, 27, 1, 100, 20, 1);
  sensitivityValue = MakeMemo(client, 752, 24, 33, 25);
  thresholdLabel = MakeLabel(client, 616, 56, 89, 13, "Hell Plot Threshold");
  thresholdSlider = MakeTrackBar(client, 616, 72, 121, 29, 0, 100, 0, 100);
  thresholdValue = MakeMemo(client, 752, 72, 32, 25);
  readoutPanel = new QFrame(client);
  readoutPanel->setGeometry(536, 104, 185, 13);
  SetBackground(readoutPanel, 0x00FFFF00);
  readoutLabel = MakeLabel(readoutPanel, 0, 0, 107, 13, "Mouse Pointed Freq. =");
  // The value fills the room up to "Hz", right-aligned, so that a wide
  // label or a four-digit value never runs into the text before it.
  readoutValue = MakeLabel(readoutPanel, 112, 0, 52, 13, "");
  readoutValue->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  readoutValue->raise();
  readoutUnit = MakeLabel(readoutPanel, 168, 0, 13, 13, "Hz");

  // Speed, mode indicators and buttons.
  speedGroup = new RadioGroup("Speed", {"3   Char/min.", "6   Char/min.", "12 Char/min."}, client);
  speedGroup->setGeometry(528, 120, 129, 65);
  speedGroup->SetItemIndex(0);
  txIndicator = MakeIndicator(client, 664, 128, 49, 57, "TX ON", 0x000000FF);
  beaconIndicator = MakeIndicator(client, 720, 128, 65, 57, "Beacon ON", 0x0000FF00);
  beaconButton = MakeButton(client, 600, 200, 97, 25, "Beacon ON");
  txButton = MakeButton(client, 528, 512, 75, 25, "Tx ON");
  cwIdButton = MakeButton(client, 600, 512, 75, 25, "CW I/D");
  tuneButton = MakeButton(client, 672, 512, 89, 25, "Tune Up");

  // Text boxes.
  beaconTextLabel = MakeLabel(client, 528, 296, 92, 13, "Data for Beaconing");
  beaconBox = MakeMemo(client, 528, 312, 257, 33);
  sentLabel = MakeLabel(client, 528, 352, 48, 13, "Sent Data");
  sentBox = MakeMemo(client, 528, 368, 257, 33);
  sendLabel = MakeLabel(client, 528, 408, 61, 13, "Data to send");
  sendBox = MakeMemo(client, 528, 424, 257, 81);
  sendBox->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  auto* upperCase = new UpperCaseTyping(this);
  sendBox->installEventFilter(upperCase);
  beaconBox->installEventFilter(upperCase);

  // The set-up panel, hidden until "SetUp" shows it; it lies over the plot.
  setupPanel = new QFrame(client);
  setupPanel->setGeometry(248, 120, 169, 217);
  setupPanel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  setupPanel->setAutoFillBackground(true);
  setupTitle = MakeLabel(setupPanel, 16, 8, 87, 13, "SETUP OPTIONS");
  {
    QPalette palette = setupTitle->palette();
    palette.setColor(QPalette::WindowText, QColor(ToQRgb(kWhite)));
    palette.setColor(QPalette::Window, palette.color(QPalette::Active, QPalette::Highlight));
    setupTitle->setPalette(palette);
    setupTitle->setAutoFillBackground(true);
  }
  callsignLabel = MakeLabel(setupPanel, 16, 32, 64, 13, "Enter Callsign");
  callsignBox = MakeMemo(setupPanel, 32, 56, 81, 17);
  // One line high: a long callsign scrolls sideways. Wrapped, one unbroken
  // token of many kilobytes takes seconds to lay out after every edit.
  callsignBox->setLineWrapMode(QPlainTextEdit::NoWrap);
  FitOneLine(callsignBox);
  pttPortGroup = new RadioGroup("PTT Function", {"COM 1", "COM 2", "COM 3", "COM 4", "NONE"}, setupPanel);
  pttPortGroup->setGeometry(40, 88, 73, 89);
  pttPortGroup->SetItemIndex(4);
  setupOkButton = MakeButton(setupPanel, 16, 184, 65, 25, "OK");
  setupCancelButton = MakeButton(setupPanel, 96, 184, 65, 25, "Cancel");
  setupPanel->hide();
  // The plot's last column lies under the Speed group's first: stacked above
  // the group, a plot update repaints the plot alone.
  plot->raise();
  setupPanel->raise();
  readoutPanel->raise();
}

void MainWindow::BuildMenu() {
  fileMenu = menuBar()->addMenu("File");
  exitAction = fileMenu->addAction("Exit");
  setUpAction = menuBar()->addAction("SetUp");
  helpMenu = menuBar()->addMenu("Help");
  helpDutchAction = helpMenu->addAction("Help (Dutch)");
  helpEnglishAction = helpMenu->addAction("Help (English)");
  aboutAction = menuBar()->addAction("About");
  receiverMenu = menuBar()->addMenu("Receiver");
  trackingAction = receiverMenu->addAction("Tracking receiver");
  trackingAction->setCheckable(true);
  trackingAction->setStatusTip("Follow the signal's Doppler sweep and set the plot's contrast from the noise");
  receiverMenu->addSeparator();
  auto* captureGroup = new QActionGroup(receiverMenu);
  for (const int hz : kCaptureRangeChoices) {
    QAction* action = receiverMenu->addAction(QString("Capture range \u00B1%1 Hz").arg(hz));
    action->setCheckable(true);
    action->setActionGroup(captureGroup);
    action->setStatusTip("How far from the tuning the tracking receiver looks for the signal");
    captureRangeActions.push_back(action);
  }
  trackedFrequencyLabel = new QLabel(this);
  // Room for any frequency the sound card carries, fixed so that a new
  // figure each slot repaints the label without laying out the status bar.
  trackedFrequencyLabel->setText("Tracking 8888.8 Hz");
  trackedFrequencyLabel->setFixedSize(trackedFrequencyLabel->sizeHint());
  trackedFrequencyLabel->clear();
  statusBar()->addWidget(trackedFrequencyLabel);
}

void MainWindow::BuildTimers() {
  cwIdLockoutTimer = new QTimer(this);
  cwIdLockoutTimer->setInterval(1000);
  cwIdLockoutTimer->setTimerType(Qt::PreciseTimer);
}

// Tests find the controls by these names.
void MainWindow::NameControls() {
  const std::pair<QObject*, const char*> names[] = {
      {waterfall, "waterfall"},
      {plot, "plot"},
      {leftScaleLabel, "leftScaleLabel"},
      {rightScaleLabel, "rightScaleLabel"},
      {sensitivityLabel, "sensitivityLabel"},
      {thresholdLabel, "thresholdLabel"},
      {sensitivitySlider, "sensitivitySlider"},
      {thresholdSlider, "thresholdSlider"},
      {sensitivityValue, "sensitivityValue"},
      {thresholdValue, "thresholdValue"},
      {readoutPanel, "readoutPanel"},
      {readoutLabel, "readoutLabel"},
      {readoutValue, "readoutValue"},
      {readoutUnit, "readoutUnit"},
      {speedGroup, "speedGroup"},
      {txIndicator, "txIndicator"},
      {beaconIndicator, "beaconIndicator"},
      {txButton, "txButton"},
      {cwIdButton, "cwIdButton"},
      {tuneButton, "tuneButton"},
      {beaconButton, "beaconButton"},
      {beaconTextLabel, "beaconTextLabel"},
      {sentLabel, "sentLabel"},
      {sendLabel, "sendLabel"},
      {beaconBox, "beaconBox"},
      {sentBox, "sentBox"},
      {sendBox, "sendBox"},
      {setupPanel, "setupPanel"},
      {setupTitle, "setupTitle"},
      {callsignLabel, "callsignLabel"},
      {callsignBox, "callsignBox"},
      {pttPortGroup, "pttPortGroup"},
      {setupOkButton, "setupOkButton"},
      {setupCancelButton, "setupCancelButton"},
      {fileMenu, "fileMenu"},
      {helpMenu, "helpMenu"},
      {receiverMenu, "receiverMenu"},
      {trackingAction, "trackingAction"},
      {captureRangeActions[0], "captureRange300Action"},
      {captureRangeActions[1], "captureRange500Action"},
      {captureRangeActions[2], "captureRange1000Action"},
      {trackedFrequencyLabel, "trackedFrequencyLabel"},
      {exitAction, "exitAction"},
      {setUpAction, "setUpAction"},
      {helpDutchAction, "helpDutchAction"},
      {helpEnglishAction, "helpEnglishAction"},
      {aboutAction, "aboutAction"},
      {cwIdLockoutTimer, "cwIdLockoutTimer"},
  };
  for (const auto& [object, name] : names) object->setObjectName(name);
}

void MainWindow::SetTabOrder() {
  QWidget* order[] = {txButton,     cwIdButton,      tuneButton,      sendBox,     setupPanel,       sensitivitySlider,
                      readoutPanel, sentBox,         thresholdSlider, speedGroup,  sensitivityValue, thresholdValue,
                      txIndicator,  beaconIndicator, beaconBox,       beaconButton};
  for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
  QWidget* panelOrder[] = {pttPortGroup, setupOkButton, setupCancelButton, callsignBox};
  for (size_t i = 1; i < std::size(panelOrder); ++i) setTabOrder(panelOrder[i - 1], panelOrder[i]);
}

}  // namespace qvr
