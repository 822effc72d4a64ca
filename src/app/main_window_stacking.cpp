// SPDX-License-Identifier: GPL-3.0-or-later
// Stacking the repeats of a text: the Receiver menu's "Stack repeats", the
// sender's clock error and the mirror of the station's stacked text.
#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include <algorithm>

#include "app/clock_error_dialog.h"
#include "app/main_window.h"
#include "app/program_settings.h"
#include "app/stacked_text_line.h"
#include "station/station.h"

namespace qvr {

// Builds the menu of stacking choices and carries a pick to the station, the settings store and
// the stacked text line. The station holds the current choice: a change goes in through
// SetStacking and is read back from View() before it is stored or shown. BuildStacking has to run
// before the other handlers are of use, and needs receiverMenu to exist, since it makes the line
// and the actions they work on.
void MainWindow::BuildStacking() {
  stackedTextLine = new StackedTextLine(centralWidget());
  stackedTextLine->setObjectName("stackedTextLine");
  stackedTextLine->hide();

  stackMenu = receiverMenu->addMenu("Stack repeats");
  stackMenu->setObjectName("stackMenu");
  stackMenu->setStatusTip("Add up the repeats of a text sent again and again, each aircraft carrying a piece");
  auto* group = new QActionGroup(stackMenu);
  const auto addChoice = [this, group](const QString& text, const char* name, double periodSeconds) {
    QAction* action = stackMenu->addAction(text);
    action->setObjectName(name);
    action->setCheckable(true);
    action->setActionGroup(group);
    connect(action, &QAction::triggered, this, [this, periodSeconds] {
      // The period doubles as the on switch: -1 gives off with 0 s, 0 gives on with 0 s (the
      // period search), and 120 gives on with 120 s. The clock error is read at the click, so
      // picking a period keeps the latest one.
      StackingChosen({periodSeconds >= 0.0, std::max(periodSeconds, 0.0), station_->View().stacking.clockPpm});
    });
    return action;
  };
  stackOffAction = addChoice("Off", "stackOffAction", -1.0);
  stackFindPeriodAction = addChoice("Find the period", "stackFindPeriodAction", 0.0);
  for (const int seconds : kStackPeriodChoices) {
    const QString name = QString("stackEvery%1MinAction").arg(seconds / 60);
    stackPeriodActions.push_back(
        addChoice(QString("Every %1 min").arg(seconds / 60), name.toLatin1().constData(), seconds));
  }
  stackMenu->addSeparator();
  senderClockAction = stackMenu->addAction("Sender's clock error...");
  senderClockAction->setObjectName("senderClockAction");
  senderClockAction->setStatusTip("The other station's sound card clock error, if known; else it is estimated");
  connect(senderClockAction, &QAction::triggered, this, [this] { SenderClockClicked(); });

  const StackingChoice stored = ProgramSettings::Stacking();
  station_->SetStacking(stored);
  const StackingChoice shown = station_->View().stacking;
  // setChecked does not emit triggered, so marking the restored choice does not run StackingChosen
  // and store it again.
  stackOffAction->setChecked(!shown.on);
  stackFindPeriodAction->setChecked(shown.on && shown.periodSeconds == 0.0);
  // The actions were added in the order of kStackPeriodChoices, so one index serves both.
  for (size_t i = 0; i < stackPeriodActions.size(); ++i) {
    stackPeriodActions[i]->setChecked(shown.on && shown.periodSeconds == kStackPeriodChoices[i]);
  }
  // Off, the window is as it was without stacking.
  if (shown.on) {
    FitTextArea();
    ShowStackedText();
  }
}

void MainWindow::StackingChosen(const StackingChoice& choice) {
  station_->SetStacking(choice);
  ProgramSettings::SetStacking(station_->View().stacking);
  FitTextArea();
  ShowStackedText();
  FocusSendBox();
}

void MainWindow::SenderClockClicked() {
  ClockErrorDialog dialog(station_->View().stacking.clockPpm, this);
  if (dialog.exec() == QDialog::Accepted) {
    // Copied after the dialog closes; only the clock error is replaced, the on state and the
    // period stay.
    StackingChoice choice = station_->View().stacking;
    choice.clockPpm = dialog.Chosen();
    station_->SetStacking(choice);
    ProgramSettings::SetStacking(station_->View().stacking);
    ShowStackedText();
  }
  FocusSendBox();
}

void MainWindow::ShowStackedText() {
  if (!stackedTextLine || !station_->View().stacking.on) return;
  stackedTextLine->Mirror(station_->Stacked(), station_->View().receiver == ReceiverKind::Tracking);
}

}  // namespace qvr
