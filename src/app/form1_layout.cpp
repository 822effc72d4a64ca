// SPDX-License-Identifier: GPL-3.0-or-later
// The window's controls, menu, timers and tab order, as the program has
// always laid them out. Positions are relative to the client area below the
// menu bar, which is 792 x 545 pixels.
#include <QAction>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QTimer>

#include <algorithm>

#include "app/form1.h"
#include "app/image_view.h"
#include "app/radio_group.h"
#include "app/upper_case_typing.h"
#include "platform/qt/image_surface.h"

namespace qvr {
namespace {

// Creates the child widgets, menu entries and timers that the event handlers reach through the
// window's public pointers. Small helpers apply the shared settings and BuildControls places each
// control by fixed pixels. Each object gets a Qt parent, which deletes it, so nothing here is
// freed by hand. BuildControls has to run before SetTabOrder, which links widgets that must
// already exist.
constexpr int kClientWidth = 792;
constexpr int kClientHeight = 545;

QLabel* MakeLabel(QWidget* parent, int left, int top, int width, int height, const QString& text) {
  // Labels size themselves to their text, as the layout expects.
  auto* label = new QLabel(text, parent);
  label->setGeometry(left, top, width, height);
  // The given width is a minimum: a caption needing 50 pixels in a 34 pixel label grows to 50, to
  // the right, with its left edge fixed.
  if (!text.isEmpty()) label->resize(std::max(width, label->sizeHint().width()), height);
  return label;
}

QPlainTextEdit* MakeMemo(QWidget* parent, int left, int top, int width, int height) {
  auto* memo = new QPlainTextEdit(parent);
  memo->setGeometry(left, top, width, height);
  // Otherwise Tab would type a tab character into the box and the tab order would end there.
  memo->setTabChangesFocus(true);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  return memo;
}

QPushButton* MakeButton(QWidget* parent, int left, int top, int width, int height, const QString& caption) {
  auto* button = new QPushButton(caption, parent);
  button->setGeometry(left, top, width, height);
  button->setAutoDefault(false);
  return button;
}

QSlider* MakeTrackBar(QWidget* parent, int left, int top, int width, int height, int min, int max, int position,
                      int tickInterval) {
  auto* bar = new QSlider(Qt::Horizontal, parent);
  bar->setGeometry(left, top, width, height);
  // Range before value: setValue clamps to the current range, which on a new slider is 0 to 99, so
  // a position of 100 would be cut to 99.
  bar->setRange(min, max);
  bar->setValue(position);
  bar->setTickPosition(QSlider::TicksBelow);
  bar->setTickInterval(tickInterval);
  bar->setPageStep(1);
  return bar;
}

void SetBackground(QWidget* widget, ColorRef colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, QColor(ToQRgb(colour)));
  widget->setPalette(palette);
  // Without this a plain child widget leaves its background unpainted and the colour set above
  // would not show.
  widget->setAutoFillBackground(true);
}

QLabel* MakeIndicator(QWidget* parent, int left, int top, int width, int height, const QString& caption,
                      ColorRef colour) {
  auto* panel = new QLabel(caption, parent);
  panel->setGeometry(left, top, width, height);
  panel->setAlignment(Qt::AlignCenter);
  panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
  SetBackground(panel, colour);
  // Starts hidden to match the idle state; Button1Click and Button2Click show and hide the
  // indicators together with their captions.
  panel->hide();
  return panel;
}

}  // namespace

void TForm1::BuildControls() {
  setWindowTitle("QuillonVR for Aircraft Scatter by KORVA V1.2");
  auto* client = new QWidget(this);
  client->setFixedSize(kClientWidth, kClientHeight);
  // Without tracking, move events arrive only while a button is held down. The filter below passes
  // the client's events through TForm1::eventFilter first.
  client->setMouseTracking(true);
  client->installEventFilter(this);
  setCentralWidget(client);
  move(119, 110);

  // Display surfaces. The waterfall's surface keeps 600 columns at every speed.
  Image3 = new ImageView(600, 81, client);
  Image3->setGeometry(0, 16, 600, 81);
  Image2 = new ImageView(521, 433, client);
  // Covers columns 8 to 528, so it shares column 528 with the controls that start there. They are
  // created later and therefore stack above it.
  Image2->setGeometry(8, 104, 521, 433);
  Label3 = MakeLabel(client, 0, 0, 34, 13, "700 Hz");
  Label5 = MakeLabel(client, 568, 0, 40, 13, "1506 Hz");

  // Sensitivity, threshold and the frequency read-out.
  Label8 = MakeLabel(client, 616, 8, 72, 13, "Waterfall Sens.");
  TrackBar1 = MakeTrackBar(client, 616, 24, 121, 27, 1, 100, 20, 1);
  Memo1 = MakeMemo(client, 752, 24, 33, 25);
  Label11 = MakeLabel(client, 616, 56, 89, 13, "Hell Plot Threshold");
  TrackBar3 = MakeTrackBar(client, 616, 72, 121, 29, 0, 100, 0, 100);
  Memo2 = MakeMemo(client, 752, 72, 32, 25);
  Panel2 = new QFrame(client);
  Panel2->setGeometry(536, 104, 185, 13);
  SetBackground(Panel2, 0x00FFFF00);
  Label4 = MakeLabel(Panel2, 0, 0, 107, 13, "Mouse Pointed Freq. =");
  // Empty text skips the widening in MakeLabel, so this label starts exactly 3 pixels wide.
  Label7 = MakeLabel(Panel2, 112, 0, 3, 13, "");
  Label7->setMinimumWidth(3);
  Label7->raise();
  Label6 = MakeLabel(Panel2, 168, 0, 13, 13, "Hz");

  // Speed, mode indicators and buttons.
  RadioGroup3 = new RadioGroup("Speed", {"3   Char/min.", "6   Char/min.", "12 Char/min."}, client);
  RadioGroup3->setGeometry(528, 120, 129, 65);
  RadioGroup3->SetItemIndex(0);
  Panel3 = MakeIndicator(client, 664, 128, 49, 57, "TX ON", 0x000000FF);
  Panel4 = MakeIndicator(client, 720, 128, 65, 57, "Beacon ON", 0x0000FF00);
  // The captions of Button1, Button2 and Button9 also hold state: their click handlers compare the
  // text to decide between on and off. Changing a caption here means changing it there too.
  Button2 = MakeButton(client, 600, 200, 97, 25, "Beacon ON");
  Button1 = MakeButton(client, 528, 512, 75, 25, "Tx ON");
  Button3 = MakeButton(client, 600, 512, 75, 25, "CW I/D");
  Button9 = MakeButton(client, 672, 512, 89, 25, "Tune Up");

  // Text boxes.
  Label12 = MakeLabel(client, 528, 296, 92, 13, "Data for Beaconing");
  Memo6 = MakeMemo(client, 528, 312, 257, 33);
  Label9 = MakeLabel(client, 528, 352, 48, 13, "Sent Data");
  Memo5 = MakeMemo(client, 528, 368, 257, 33);
  Label10 = MakeLabel(client, 528, 408, 61, 13, "Data to send");
  Memo4 = MakeMemo(client, 528, 424, 257, 81);
  Memo4->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // One filter object, owned by the window, serves both boxes; the callsign box Memo3 does not get
  // it.
  auto* upperCase = new UpperCaseTyping(this);
  Memo4->installEventFilter(upperCase);
  Memo6->installEventFilter(upperCase);

  // The set-up panel, hidden until "SetUp" shows it; it lies over the plot.
  Panel1 = new QFrame(client);
  Panel1->setGeometry(248, 120, 169, 217);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
  // Keeps the plot underneath from showing through the panel.
  Panel1->setAutoFillBackground(true);
  Label1 = MakeLabel(Panel1, 16, 8, 87, 13, "SETUP OPTIONS");
  {
    QPalette palette = Label1->palette();
    palette.setColor(QPalette::WindowText, QColor(ToQRgb(kWhite)));
    // setColor without a group sets all groups, so the heading keeps the active highlight colour
    // when the window loses focus.
    palette.setColor(QPalette::Window, palette.color(QPalette::Active, QPalette::Highlight));
    Label1->setPalette(palette);
    Label1->setAutoFillBackground(true);
  }
  Label2 = MakeLabel(Panel1, 16, 32, 64, 13, "Enter Callsign");
  Memo3 = MakeMemo(Panel1, 32, 56, 81, 17);
  // One line high: a long callsign scrolls sideways. Wrapped, one unbroken
  // token of many kilobytes takes seconds to lay out after every edit.
  Memo3->setLineWrapMode(QPlainTextEdit::NoWrap);
  // kListedPorts in form1_setup.cpp must equal the number of items here: a port with another name
  // is added at index 5. Index 4, "NONE", is selected until SetUp1Click picks the stored port.
  RadioGroup1 = new RadioGroup("PTT Function", {"COM 1", "COM 2", "COM 3", "COM 4", "NONE"}, Panel1);
  RadioGroup1->setGeometry(40, 88, 73, 89);
  RadioGroup1->SetItemIndex(4);
  BitBtn1 = MakeButton(Panel1, 16, 184, 65, 25, "OK");
  BitBtn1->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
  BitBtn2 = MakeButton(Panel1, 96, 184, 65, 25, "Cancel");
  BitBtn2->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
  Panel1->hide();
  Panel1->raise();
  Panel2->raise();
}

void TForm1::BuildMenu() {
  File1 = menuBar()->addMenu("File");
  Exit1 = File1->addAction("Exit");
  // An action placed directly on the bar triggers on one click, without a drop-down. StartTransmit
  // disables this one and StopTransmit enables it again.
  SetUp1 = menuBar()->addAction("SetUp");
  Help1 = menuBar()->addMenu("Help");
  HelpDutch1 = Help1->addAction("Help (Dutch)");
  HelpEnglish1 = Help1->addAction("Help (English)");
  About2 = menuBar()->addAction("About");
}

void TForm1::BuildTimers() {
  auto makeTimer = [this](int interval, bool running) {
    auto* timer = new QTimer(this);
    timer->setInterval(interval);
    // Qt's default coarse timers may drift by about 5 percent of the interval.
    timer->setTimerType(Qt::PreciseTimer);
    if (running) timer->start();
    return timer;
  };
  Timer1 = makeTimer(100, true);
  Timer2 = makeTimer(10, true);
  Timer3 = makeTimer(2, true);
  // Not started here: Button3Click replaces the interval with the lockout time and starts it, and
  // Timer4Timer stops it after one tick.
  Timer4 = makeTimer(1000, false);
}

void TForm1::SetTabOrder() {
  QWidget* order[] = {Button1, Button3, Button9, Memo4,   Panel1, TrackBar1, Panel2, Memo5,
                      TrackBar3, RadioGroup3, Memo1, Memo2, Panel3, Panel4, Memo6, Button2};
  // Each call puts the second widget right after the first, so the pairs must run front to back:
  // 16 widgets take 15 calls. Plain frames and labels accept no focus by default, so Tab passes
  // over them.
  for (size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);
  // The set-up panel's controls form their own chain. SetUp1Click puts the focus in Memo3, the
  // last of it.
  QWidget* panelOrder[] = {RadioGroup1, BitBtn1, BitBtn2, Memo3};
  for (size_t i = 1; i < std::size(panelOrder); ++i) setTabOrder(panelOrder[i - 1], panelOrder[i]);
}

}  // namespace qvr
