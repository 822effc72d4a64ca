// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMainWindow>

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QTimer;

namespace qvr {

class EndingSignalWatch;
class HelpOpener;
class ImageView;
class LogMenu;
class MessageBox;
class NetworkLink;
class PttLineMaker;
struct PttSettings;
class RadioGroup;
class ReadTextStrip;
struct RigModelEntry;
class SendBoxFeed;
class SerialLine;
class SoundInput;
class SoundOutput;
class SoundDeviceCatalog;
class StackedTextLine;
struct StackingChoice;
class Station;
class StepDriver;
struct FreeTextCommand;
struct LoggedContact;
struct NetworkSettings;
class UdpSocket;
class UtcClock;
struct StationView;

// The platform services the window uses; tests pass fakes.
struct WindowServices {
  MessageBox& messages;
  HelpOpener& help;
  SoundInput& soundIn;
  SoundOutput& soundOut;
  SerialLine& serial;
  SoundDeviceCatalog& soundDevices;
  UtcClock& clock;
};

// The main window. It owns the controls, passes the operator's intents to the
// station core and mirrors the state the core reports (StationView). All
// program state lives in this object and the objects it owns, so two windows
// can run side by side.
//
// Controls and their names in the original layout:
//
//   waterfall          Image3      spectrum waterfall, click to tune
//   plot               Image2      Hell receive plot
//   leftScaleLabel     Label3      rightScaleLabel    Label5
//   sensitivityLabel   Label8      sensitivitySlider  TrackBar1   sensitivityValue  Memo1
//   thresholdLabel     Label11     thresholdSlider    TrackBar3   thresholdValue    Memo2
//   readoutPanel       Panel2      readoutLabel       Label4      readoutValue      Label7
//   readoutUnit        Label6
//   speedGroup         RadioGroup3 txIndicator        Panel3      beaconIndicator   Panel4
//   txButton           Button1     cwIdButton         Button3     tuneButton        Button9
//   beaconButton       Button2
//   beaconTextLabel    Label12     beaconBox          Memo6
//   sentLabel          Label9      sentBox            Memo5
//   sendLabel          Label10     sendBox            Memo4
//   setupPanel         Panel1      setupTitle         Label1      callsignLabel     Label2
//   callsignBox        Memo3       pttPortGroup       RadioGroup1
//   setupOkButton      BitBtn1     setupCancelButton  BitBtn2
//   fileMenu           File1       exitAction         Exit1       setUpAction       SetUp1
//   helpMenu           Help1       helpDutchAction    HelpDutch1  helpEnglishAction HelpEnglish1
//   aboutAction        About2
//   receiveTimer       Timer1      refillTimer        Timer2      drainTimer        Timer3
//   cwIdLockoutTimer   Timer4
//
// Each control's object name is its field name. The first three timers, and
// the capture reopen's, belong to the StepDriver: the window keeps controls
// and painting.
class MainWindow final : public QMainWindow {
  Q_OBJECT
 public:
  explicit MainWindow(WindowServices services, QWidget* parent = nullptr);
  ~MainWindow() override;

  // Offers the keying methods of `lines` (the "Station" menu), applies the
  // stored choice, and lets an ending signal close the window when the
  // signal handler cannot release the transmitter itself. The dialog lists
  // the rig models of `rigModels`, asked each time it opens (none without).
  void OfferPttMethods(PttLineMaker& lines, std::function<std::vector<RigModelEntry>()> rigModels = {});
  bool Activated() const;
  // Sends the station's doings to other programs in WSJT-X's UDP messages
  // through `socket` as stored (the "Station" menu's "Network messages..."),
  // and takes their Halt Tx, Free Text and Replay.
  void OfferNetworkMessages(UdpSocket& socket);

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Tests reach the station and the window's own timers through it; the
  // controls they find by their object names (their field names here).
  friend class MainWindowProbe;

  void BuildControls();
  void BuildMenu();
  void BuildTimers();
  void NameControls();
  void SetTabOrder();
  void WireEvents();
  void FocusSendBox();
  void ShowPosition(QPlainTextEdit* memo, int position);
  // Shows what the station reports: captions, indicators, enabled states,
  // and which periodic steps run.
  void MirrorStation();
  void ShowSpeed(const StationView& view);
  void ShowTrackedFrequency();
  // Shows what the receive step painted.
  void ShowAnalysedSlot();
  bool ApplyPttMethod(const PttSettings& settings);
  // The read text strip under the plot and its menu item.
  void BuildReadText();
  void ReadTextToggled(bool on);
  void ShowReadText();
  // The strip and the stacked text line under the plot, each while shown;
  // the window fits them.
  void FitTextArea();
  // "Stack repeats": its menu items, the choice, the sender's clock error and
  // the line of stacked text.
  void BuildStacking();
  void StackingChosen(const StackingChoice& choice);
  void SenderClockClicked();
  void ShowStackedText();

  // The station core, read-only: the window changes it only through intents.
  const Station& Core() const { return *station_; }

  // Event handlers: the operator's actions and the window's own timers.
  void ActivateOnce();
  void PointerOverWindow();
  void WaterfallPointerMoved(int x);
  void WaterfallClicked(int x);
  void SensitivityChanged();
  void ThresholdChanged();
  void SpeedClicked();
  void ExitClicked();
  void AboutClicked();
  void HelpDutchClicked();
  void HelpEnglishClicked();
  void SetUpClicked();
  void SetupOkClicked();
  void SetupCancelClicked();
  void TxClicked();
  void BeaconClicked();
  void CwIdClicked();
  void TuneUpClicked();
  void CwIdLockoutEnded();
  void TrackingToggled(bool on);
  void CaptureRangeChosen(float halfRangeHz);
  void PttMethodClicked();
  // "Test PTT": applies the shown choice and keys it for one second.
  bool TestPtt(const PttSettings& settings);
  // A signal asked the program to end: released and closed on this thread.
  void EndRequestedBySignal();
  // The network messages: the dialog, what they report, and the commands.
  void NetworkMessagesClicked();
  void ApplyNetworkSettings(const NetworkSettings& settings);
  void ReportStatus();
  void ReportReadText();
  // A ContactLoggedListener for the contact log: QSO Logged and Logged ADIF.
  void ReportContactLogged(const LoggedContact& contact, std::string_view adifRecord);
  void HaltTransmitRequested();
  void FreeTextArrived(const FreeTextCommand& command);
  // Timed transmit periods: the Station menu's items, the stored choice, and
  // the one timer to the armed transmitter's next edge.
  void BuildPeriodMenu();
  QMenu* StationMenu();
  void PeriodsChosen();
  void SchedulePeriodEdge();
  void PeriodEdgeReached();
  void ShowPeriodState(const StationView& view);

  ImageView* waterfall = nullptr;
  ImageView* plot = nullptr;
  QLabel *leftScaleLabel = nullptr, *rightScaleLabel = nullptr;
  QLabel *sensitivityLabel = nullptr, *thresholdLabel = nullptr;
  QSlider *sensitivitySlider = nullptr, *thresholdSlider = nullptr;
  QPlainTextEdit *sensitivityValue = nullptr, *thresholdValue = nullptr;
  QFrame* readoutPanel = nullptr;
  QLabel *readoutLabel = nullptr, *readoutValue = nullptr, *readoutUnit = nullptr;
  RadioGroup* speedGroup = nullptr;
  QLabel *txIndicator = nullptr, *beaconIndicator = nullptr;  // indicator panels with a centred caption
  QPushButton *txButton = nullptr, *cwIdButton = nullptr, *tuneButton = nullptr, *beaconButton = nullptr;
  QLabel *beaconTextLabel = nullptr, *sentLabel = nullptr, *sendLabel = nullptr;
  QPlainTextEdit *beaconBox = nullptr, *sentBox = nullptr, *sendBox = nullptr;
  QFrame* setupPanel = nullptr;
  QLabel *setupTitle = nullptr, *callsignLabel = nullptr;
  QPlainTextEdit* callsignBox = nullptr;
  RadioGroup* pttPortGroup = nullptr;
  QPushButton *setupOkButton = nullptr, *setupCancelButton = nullptr;
  QMenu *fileMenu = nullptr, *helpMenu = nullptr;
  // Beyond the original layout: the receiver choice and a status line.
  QMenu* receiverMenu = nullptr;
  QAction* trackingAction = nullptr;
  // The tracking receiver's capture range: one radio item per choice, in
  // the order of kCaptureRangeChoices.
  std::vector<QAction*> captureRangeActions;
  QLabel* trackedFrequencyLabel = nullptr;
  // "Show read text": the strip of read text under the plot, hidden by default.
  QAction* readTextAction = nullptr;
  ReadTextStrip* readTextStrip = nullptr;
  // "Stack repeats": off, find the period, then one radio item per
  // kStackPeriodChoices entry; the sender's clock error; the stacked text
  // under the strip while stacking is on.
  QMenu* stackMenu = nullptr;
  QAction* stackOffAction = nullptr;
  QAction* stackFindPeriodAction = nullptr;
  std::vector<QAction*> stackPeriodActions;
  QAction* senderClockAction = nullptr;
  StackedTextLine* stackedTextLine = nullptr;
  // The UTC clock and the "Log" menu: saved plots, the archive, sound devices.
  LogMenu* logMenu = nullptr;
  QAction *exitAction = nullptr, *setUpAction = nullptr, *helpDutchAction = nullptr, *helpEnglishAction = nullptr,
          *aboutAction = nullptr;
  QTimer* cwIdLockoutTimer = nullptr;
  // The PTT methods beside the set-up panel's port; made by OfferPttMethods.
  QMenu* stationMenu = nullptr;
  QAction* pttMethodAction = nullptr;
  QTimer* pttTestTimer = nullptr;
  // Made by OfferNetworkMessages.
  QAction* networkAction = nullptr;
  NetworkLink* network = nullptr;
  // "Transmit periods": off, then one radio item per kPeriodLengths entry;
  // first or second period; the beacon's repeats on the boundaries.
  QMenu* periodsMenu = nullptr;
  QAction* periodsOffAction = nullptr;
  std::vector<QAction*> periodLengthActions;
  QAction *firstPeriodAction = nullptr, *secondPeriodAction = nullptr;
  QAction* beaconOnBoundariesAction = nullptr;
  QTimer* periodEdgeTimer = nullptr;

  WindowServices services_;
  std::unique_ptr<SendBoxFeed> textBoxes_;
  std::unique_ptr<Station> station_;
  // The station's periodic steps and their timers.
  StepDriver* steps_ = nullptr;
  bool transmittingShown_ = false;
  EndingSignalWatch* endingSignals_ = nullptr;
  std::function<std::vector<RigModelEntry>()> rigModels_;
  bool ending_ = false;
};

}  // namespace qvr
