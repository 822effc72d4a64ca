// SPDX-License-Identifier: GPL-3.0-or-later
// The read text strip under the plot: the Receiver menu's "Show read text"
// and the mirror of the station's read text.
#include <QAction>
#include <QMenu>

#include "app/main_window.h"
#include "app/program_settings.h"
#include "app/read_text_strip.h"
#include "app/stacked_text_line.h"
#include "platform/utc_clock.h"
#include "station/station.h"

namespace qvr {
namespace {

constexpr int kStripMargin = 8;  // as the plot stands off the window's left edge
constexpr int kStackedLineGap = 4;

}  // namespace

void MainWindow::BuildReadText() {
  // The lines' times come from the clock the status line shows.
  station_->SetClock(services_.clock);
  QWidget* client = centralWidget();
  readTextStrip = new ReadTextStrip(client);
  readTextStrip->setObjectName("readTextStrip");
  // Below the window's drawn area: hidden, the window is as it always was;
  // shown, the window grows by the strip.
  readTextStrip->setGeometry(kStripMargin, client->height(), client->width() - 2 * kStripMargin,
                             readTextStrip->FittingHeight());
  readTextStrip->hide();

  receiverMenu->addSeparator();
  readTextAction = receiverMenu->addAction("Show read text");
  readTextAction->setObjectName("readTextAction");
  readTextAction->setCheckable(true);
  readTextAction->setStatusTip("Show the text the tracking receiver reads, a line per plot line, under the plot");
  connect(readTextAction, &QAction::toggled, this, [this](bool on) { ReadTextToggled(on); });
  readTextAction->setChecked(ProgramSettings::ReadTextShown());
}

void MainWindow::ReadTextToggled(bool on) {
  ProgramSettings::SetReadTextShown(on);
  FitTextArea();
  ShowReadText();
  FocusSendBox();
}

void MainWindow::FitTextArea() {
  QWidget* client = centralWidget();
  const int top = readTextStrip->y();
  const bool strip = readTextAction->isChecked();
  const bool stacked = stackedTextLine && station_->View().stacking.on;
  int bottom = strip ? top + readTextStrip->height() : top;
  if (stacked) {
    if (strip) bottom += kStackedLineGap;
    stackedTextLine->setGeometry(readTextStrip->x(), bottom, readTextStrip->width(), stackedTextLine->FittingHeight());
    bottom += stackedTextLine->height();
  }
  readTextStrip->setVisible(strip);
  if (stackedTextLine) stackedTextLine->setVisible(stacked);
  client->setFixedSize(client->width(), bottom == top ? top : bottom + kStripMargin);
  // The window fits the client again, shrinking as well as growing.
  adjustSize();
}

void MainWindow::ShowReadText() {
  if (!readTextAction->isChecked()) return;
  readTextStrip->Mirror(station_->ReadText(), station_->View().receiver == ReceiverKind::Tracking);
}

}  // namespace qvr
