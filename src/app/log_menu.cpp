// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/log_menu.h"

#include <QAction>
#include <QFileDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>

#include "app/archive_picture.h"
#include "app/contact_dialog.h"
#include "app/image_view.h"
#include "app/main_window.h"
#include "app/plot_saver.h"
#include "app/program_settings.h"
#include "app/sound_devices_dialog.h"
#include "platform/memory/pixel_surface.h"
#include "platform/message_box.h"
#include "platform/sound_device.h"
#include "platform/utc_clock.h"
#include "station/receive_archive.h"
#include "station/station.h"

namespace qvr {

LogMenu::LogMenu(QMainWindow& window, Pictures pictures, const WindowServices& services, Station& station)
    : QObject(&window), window_(window), pictures_(pictures), services_(services), station_(station) {
  menu = window.menuBar()->addMenu("Log");
  logContactAction = menu->addAction("Log contact...");
  logContactAction->setShortcut(QKeySequence("Ctrl+L"));
  logContactAction->setStatusTip("Append the contact to the ADIF log quillonvr.adi in the log folder");
  menu->addSeparator();
  savePlotAction = menu->addAction("Save plot");
  savePlotAction->setShortcut(QKeySequence("Ctrl+S"));
  savePlotAction->setStatusTip("Save the Hell plot and the waterfall as pictures in the log folder");
  archiveAction = menu->addAction("Archive received signals");
  archiveAction->setCheckable(true);
  archiveAction->setStatusTip(
      "Keep every plot line in a picture of the day and the received audio in hourly recordings");
  archiveFolderAction = menu->addAction("Archive folder...");
  archiveFolderAction->setStatusTip("Choose the folder of saved plots and of the archive");
  menu->addSeparator();
  soundDevicesAction = menu->addAction("Sound devices...");
  soundDevicesAction->setStatusTip("Choose the recording and playback devices");

  // One label, one timer that fires just after each whole second.
  clockLabel = new QLabel(&window);
  periodLabel = new QLabel(&window);
  periodLabel->hide();
  // Wide enough for the longest wait (under two 5-minute periods), so the
  // countdown does not lay out the status bar every second.
  periodLabel->setMinimumWidth(periodLabel->fontMetrics().horizontalAdvance("Rx period 2/2, Tx in 600 s") + 8);
  window.statusBar()->addPermanentWidget(periodLabel);
  window.statusBar()->addPermanentWidget(clockLabel);
  clockTimer = new QTimer(this);
  clockTimer->setSingleShot(true);
  clockTimer->setTimerType(Qt::PreciseTimer);

  connect(logContactAction, &QAction::triggered, this, [this] { LogContact(); });
  connect(savePlotAction, &QAction::triggered, this, [this] { SavePlot(); });
  connect(archiveFolderAction, &QAction::triggered, this, [this] { ChooseFolder(); });
  connect(clockTimer, &QTimer::timeout, this, [this] { ClockTick(); });
  connect(soundDevicesAction, &QAction::triggered, this, [this] { ChooseSoundDevices(); });
  // Before the window's activation opens capture.
  services_.soundIn.ChooseDevice(ProgramSettings::InputDevice().toStdString());
  services_.soundOut.ChooseDevice(ProgramSettings::OutputDevice().toStdString());
  archivePicture_ = std::make_unique<ArchivePicture>();
  freeSpace_ = std::make_unique<StorageFreeSpace>();
  // The archive's picture is made when it starts recording, not at start-up.
  archive_ = std::make_unique<ReceiveArchive>(
      services_.clock, *freeSpace_, *archivePicture_,
      [](int width, int height) -> std::unique_ptr<Surface> { return std::make_unique<PixelSurface>(width, height); });
  // Called inside the station's receive step: the box waits for the window's
  // own turn, and the archive has already stopped.
  archive_->onStopped = [this](const std::string& reason) {
    QTimer::singleShot(0, this, [this, reason] {
      archiveAction->setChecked(false);
      services_.messages.Show(kProgramCaption, reason, MessageIcon::Warning);
    });
  };
  station_.SetSlotObserver(archive_.get());
  connect(archiveAction, &QAction::toggled, this, [this](bool on) { ArchiveToggled(on); });
  archiveAction->setChecked(ProgramSettings::ArchiveOn());
  ClockTick();
  // Digits are all one width, so the first second's size fits every other;
  // a fixed size lets each new second repaint the label without laying out
  // the status bar again.
  clockLabel->setFixedSize(clockLabel->sizeHint());
}

// The window's station goes before its children, this one among them, and
// analyses nothing on the way: the archive may go last.
LogMenu::~LogMenu() = default;

void LogMenu::ArchiveToggled(bool on) {
  ProgramSettings::SetArchiveOn(on);
  if (!on) {
    archive_->Stop();
    return;
  }
  if (archive_->Running()) return;
  const std::string problem = archive_->Start(ProgramSettings::LogFolder().toStdString());
  if (problem.empty()) return;
  QTimer::singleShot(0, this, [this, problem] {
    archiveAction->setChecked(false);
    services_.messages.Show(kProgramCaption, "Cannot archive: " + problem + ".", MessageIcon::Warning);
  });
}

void LogMenu::ClockTick() {
  const UtcTime now = services_.clock.Now();
  clockLabel->setText(QString::fromStdString(FormatUtcStatus(now)));
  clockTimer->start(MillisecondsToNextSecond(now));
  ShowPeriod();
  // Told here, from a timer of its own, rather than inside a receive or
  // transmit step: the box waits in a nested event loop.
  if (!inputFallbackTold_ && services_.soundIn.OpenedDefaultInstead()) {
    inputFallbackTold_ = true;
    services_.messages.Show(kProgramCaption,
                            "The chosen sound input \"" + ProgramSettings::InputDevice().toStdString() +
                                "\" is missing: receiving from the desktop default instead.",
                            MessageIcon::Warning);
  }
  if (!outputFallbackTold_ && services_.soundOut.OpenedDefaultInstead()) {
    outputFallbackTold_ = true;
    services_.messages.Show(kProgramCaption,
                            "The chosen sound output \"" + ProgramSettings::OutputDevice().toStdString() +
                                "\" is missing: transmitting to the desktop default instead.",
                            MessageIcon::Warning);
  }
}

void LogMenu::ShowPeriod() {
  const std::string text = station_.PeriodStatus();
  periodLabel->setVisible(!text.empty());
  periodLabel->setText(QString::fromStdString(text));
}

SoundDevicesDialog* LogMenu::MakeSoundDevicesDialog() {
  return new SoundDevicesDialog(services_.soundDevices, ProgramSettings::InputDevice(), ProgramSettings::OutputDevice(),
                                &window_);
}

void LogMenu::ChooseSoundDevices() {
  SoundDevicesDialog* dialog = MakeSoundDevicesDialog();
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &QDialog::accepted, this, [this, dialog] { ApplySoundDevices(dialog->Input(), dialog->Output()); });
  dialog->open();
}

void LogMenu::ApplySoundDevices(const QString& input, const QString& output) {
  ProgramSettings::SetInputDevice(input);
  ProgramSettings::SetOutputDevice(output);
  services_.soundIn.ChooseDevice(input.toStdString());
  services_.soundOut.ChooseDevice(output.toStdString());
  inputFallbackTold_ = false;
  outputFallbackTold_ = false;
}

void LogMenu::SavePlot() {
  const StationView view = station_.View();
  const PlotFacts facts{services_.clock.Now(), view, station_.Settings().callsign};
  // The waterfall as shown: the speed's width of the surface.
  const QImage& waterfall = pictures_.waterfall.Surface().Image();
  const QImage shownWaterfall = waterfall.copy(0, 0, TraitsOf(view.speed).waterfallWidth, waterfall.height());
  const QString reason =
      SavePlotPair(pictures_.plot.Surface().Image(), shownWaterfall, ProgramSettings::LogFolder(), facts);
  if (reason.isEmpty()) return;
  services_.messages.Show(kProgramCaption, ("Cannot save the plot: " + reason).toStdString(), MessageIcon::Warning);
}

void LogMenu::ChooseFolder() {
  const QString folder = QFileDialog::getExistingDirectory(&window_, "Archive folder", ProgramSettings::LogFolder());
  if (folder.isEmpty()) return;
  ProgramSettings::SetLogFolder(folder);
  // A running archive goes on in the new folder with a new recording.
  if (archive_->Running()) {
    archive_->Stop();
    ArchiveToggled(true);
  }
}

ContactDialog* LogMenu::MakeContactDialog() {
  const QString selected = selectedReadText_ ? selectedReadText_() : QString();
  const std::u32string selectedText = selected.toStdU32String();
  const ContactDraft draft = station_.DraftContact(selectedText, ProgramSettings::DialFrequency());
  return new ContactDialog(
      draft,
      [this, fromRig = draft.dialFromRig, tone = draft.toneHz](const LoggedContact& contact) -> std::string {
        std::string reason = station_.LogContact(contact, ProgramSettings::LogFolder().toStdString(), QVR_VERSION);
        // A dial typed here is remembered for the next contact; the rig's is read anew.
        if (reason.empty() && !fromRig && contact.frequencyHz > tone)
          ProgramSettings::SetDialFrequency(contact.frequencyHz - tone);
        return reason;
      },
      services_.messages, &window_);
}

void LogMenu::LogContact() {
  ContactDialog* dialog = MakeContactDialog();
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
}

}  // namespace qvr
