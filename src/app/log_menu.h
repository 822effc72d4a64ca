// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMainWindow;
class QMenu;
class QTimer;

namespace qvr {

class ArchivePicture;
class ContactDialog;
class ImageView;
class ReceiveArchive;
class Station;
class StorageFreeSpace;
struct WindowServices;

// The station's log beside the main window: the UTC clock in the status
// line and the "Log" menu (save the plot, the archive, the sound devices).
// A child of the window; it reads the station's view and never changes the
// receive or transmit state.
class LogMenu final : public QObject {
  Q_OBJECT
 public:
  // The two pictures "Save plot" saves.
  struct Pictures {
    ImageView& waterfall;
    ImageView& plot;
  };
  // Adds the menu to `window`'s menu bar and the clock to its status line.
  LogMenu(QMainWindow& window, Pictures pictures, const WindowServices& services, Station& station);
  ~LogMenu() override;

  QMenu* menu = nullptr;
  QAction* logContactAction = nullptr;
  QAction *savePlotAction = nullptr, *archiveAction = nullptr, *archiveFolderAction = nullptr,
          *soundDevicesAction = nullptr;
  QLabel* clockLabel = nullptr;
  // The timed transmit periods: which one runs and the seconds left; hidden
  // while the periods are off.
  QLabel* periodLabel = nullptr;
  QTimer* clockTimer = nullptr;

  // Where "Log contact" finds the read text the operator selected (none
  // when unset).
  void SetSelectedReadText(std::function<QString()> selected) { selectedReadText_ = std::move(selected); }
  // "Log contact...": the dialog drafted from the station, appending to the
  // contact log in the log folder.
  void LogContact();
  // Builds that dialog (for the menu item and tests).
  ContactDialog* MakeContactDialog();

  // "Save plot": both pictures into the log folder, or one box saying why not.
  void SavePlot();
  void ChooseFolder();
  // Shows the time now and arms the timer for the next whole second; says
  // once when a chosen sound device was missing at its last open.
  void ClockTick();
  // Shows the period text now (each second, and when the station changed).
  void ShowPeriod();
  // "Sound devices...": the dialog, then the choice remembered and applied.
  void ChooseSoundDevices();
  // Builds the dialog with the choice as remembered (for the menu item and tests).
  class SoundDevicesDialog* MakeSoundDevicesDialog();
  void ApplySoundDevices(const QString& input, const QString& output);
  // "Archive received signals": on starts into the log folder (or says why
  // not), off stops; remembered either way.
  void ArchiveToggled(bool on);
  const ReceiveArchive& Archive() const { return *archive_; }

 private:
  QMainWindow& window_;
  Pictures pictures_;
  const WindowServices& services_;
  Station& station_;
  std::unique_ptr<ArchivePicture> archivePicture_;
  std::unique_ptr<StorageFreeSpace> freeSpace_;
  std::unique_ptr<ReceiveArchive> archive_;
  // Each direction's fallback to the default is said once per choice.
  bool inputFallbackTold_ = false;
  bool outputFallbackTold_ = false;
  std::function<QString()> selectedReadText_;
};

}  // namespace qvr
