// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/program_settings.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>
#include <iterator>

namespace qvr {
namespace {

// Reads and writes the program's settings through getter and setter pairs. Each call opens its own
// QSettings on the same store, so nothing is cached here and a group begun in one call does not
// reach the next. Setters write what they are given; checks against the offered ranges and periods
// sit in the getters, which fall back to a default. A getter and its setter have to agree on key
// and format, or a stored value is no longer found.
constexpr const char* kReceiverKey = "receiver/tracking";
constexpr const char* kCaptureRangeKey = "receiver/capture-hz";
constexpr const char* kStackKey = "receiver/stack";
constexpr const char* kStackPeriodKey = "receiver/stack-period-s";
constexpr const char* kStackClockKey = "receiver/stack-clock-ppm";
constexpr const char* kReadTextKey = "window/readText";
constexpr const char* kLogFolderKey = "log/folder";
constexpr const char* kArchiveKey = "log/archive";
constexpr const char* kInputDeviceKey = "sound/input";
constexpr const char* kOutputDeviceKey = "sound/output";

// Group names become key prefixes: "method" written inside this group is stored as "ptt/method".
constexpr const char* kPttGroup = "ptt";
constexpr const char* kNetworkGroup = "network";
constexpr const char* kPeriodsGroup = "periods";

// QSettings cannot be copied; returning the temporary directly constructs it in the caller.
QSettings Store() { return QSettings("QuillonVR", "QuillonVR"); }

// These words are what the settings file holds, and MethodNamed has to know the same ones.
// SerialLines leaves the switch and shares the final return.
const char* MethodName(PttMethod method) {
  switch (method) {
    case PttMethod::HamlibCat: return "hamlib-cat";
    case PttMethod::Cm108: return "cm108";
    case PttMethod::SerialLines: break;
  }
  return "serial";
}

// "serial" needs no test of its own: it ends in the last return together with an empty or unknown
// name, so a missing key means the serial lines.
PttMethod MethodNamed(const QString& name) {
  if (name == "hamlib-cat") return PttMethod::HamlibCat;
  if (name == "cm108") return PttMethod::Cm108;
  return PttMethod::SerialLines;
}

}  // namespace

ReceiverKind ProgramSettings::Receiver() {
  // The peak-scan receiver at first start.
  return Store().value(kReceiverKey, false).toBool() ? ReceiverKind::Tracking : ReceiverKind::PeakScan;
}

void ProgramSettings::SetReceiver(ReceiverKind receiver) {
  Store().setValue(kReceiverKey, receiver == ReceiverKind::Tracking);
}

float ProgramSettings::CaptureHalfRange() {
  // A missing or unreadable value becomes 0, which is not among the choices and so leads to the
  // default. A stored 500 returns 500; a stored 400 returns the default.
  const int stored = Store().value(kCaptureRangeKey, 0).toInt();
  for (const int choice : kCaptureRangeChoices) {
    if (stored == choice) return static_cast<float>(choice);
  }
  return kDefaultCaptureHalfRangeHz;
}

void ProgramSettings::SetCaptureHalfRange(float halfRangeHz) {
  // Rounded to whole Hz, because the getter compares integers: 499.6 is stored as 500 and is found
  // again.
  Store().setValue(kCaptureRangeKey, static_cast<int>(std::lround(halfRangeHz)));
}

StackingChoice ProgramSettings::Stacking() {
  QSettings store = Store();
  StackingChoice c;
  const int period = store.value(kStackPeriodKey, 0).toInt();
  // 0 counts as offered because it stands for "Find the period". A stored 120 passes; a stored 90
  // does not, and the choice then reads as off with period 0 even if the on flag was stored as
  // true.
  const bool offered = period == 0 || std::find(std::begin(kStackPeriodChoices), std::end(kStackPeriodChoices),
                                                period) != std::end(kStackPeriodChoices);
  c.on = offered && store.value(kStackKey, false).toBool();
  c.periodSeconds = offered ? period : 0;
  bool ok = false;
  // Kept as text so that "no clock error" can be told from 0 ppm: an empty string fails the
  // conversion and leaves clockPpm unset, while "0" sets it to zero.
  const double ppm = store.value(kStackClockKey, QString()).toString().toDouble(&ok);
  // The limit itself is accepted. A stored "nan" converts, but fails this comparison and is
  // dropped.
  if (ok && std::abs(ppm) <= kMaxSenderClockPpm) c.clockPpm = ppm;
  return c;
}

void ProgramSettings::SetStacking(const StackingChoice& c) {
  QSettings store = Store();
  store.setValue(kStackKey, c.on);
  store.setValue(kStackPeriodKey, static_cast<int>(std::lround(c.periodSeconds)));
  // An unset error overwrites an earlier one with an empty string. QString::number keeps six
  // significant digits, so 12.3456789 is stored as 12.3457.
  store.setValue(kStackClockKey, c.clockPpm ? QString::number(*c.clockPpm) : QString());
}

bool ProgramSettings::ReadTextShown() { return Store().value(kReadTextKey, false).toBool(); }

void ProgramSettings::SetReadTextShown(bool shown) { Store().setValue(kReadTextKey, shown); }

// The default is worked out at each call and not written back, so it follows the pictures folder
// until a folder is stored. The home folder stands in when the system names no pictures folder.
QString ProgramSettings::LogFolder() {
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  const QString base = pictures.isEmpty() ? QDir::homePath() : pictures;
  return Store().value(kLogFolderKey, QDir(base).filePath("QuillonVR")).toString();
}

void ProgramSettings::SetLogFolder(const QString& folder) { Store().setValue(kLogFolderKey, folder); }

bool ProgramSettings::ArchiveOn() { return Store().value(kArchiveKey, false).toBool(); }

void ProgramSettings::SetArchiveOn(bool on) { Store().setValue(kArchiveKey, on); }

QString ProgramSettings::InputDevice() { return Store().value(kInputDeviceKey, QString()).toString(); }

void ProgramSettings::SetInputDevice(const QString& name) { Store().setValue(kInputDeviceKey, name); }

QString ProgramSettings::OutputDevice() { return Store().value(kOutputDeviceKey, QString()).toString(); }

void ProgramSettings::SetOutputDevice(const QString& name) { Store().setValue(kOutputDeviceKey, name); }

PttSettings ProgramSettings::Ptt() {
  QSettings store = Store();
  store.beginGroup(kPttGroup);
  // The defaults of a fresh PttSettings are the fallbacks for keys that are missing.
  PttSettings s;
  s.method = MethodNamed(store.value("method").toString());
  s.rigModel = store.value("rigModel", s.rigModel).toInt();
  s.rigPort = store.value("rigPort", QString::fromStdString(s.rigPort)).toString().toStdString();
  s.rigSpeed = store.value("rigSpeed", s.rigSpeed).toInt();
  s.hidrawPath = store.value("hidrawPath", QString::fromStdString(s.hidrawPath)).toString().toStdString();
  s.gpio = store.value("gpio", s.gpio).toInt();
  return s;
}

// Fields of the methods not chosen are written too, so switching the method and back keeps the rig
// and GPIO entries.
void ProgramSettings::SetPtt(const PttSettings& s) {
  QSettings store = Store();
  store.beginGroup(kPttGroup);
  store.setValue("method", MethodName(s.method));
  store.setValue("rigModel", s.rigModel);
  store.setValue("rigPort", QString::fromStdString(s.rigPort));
  store.setValue("rigSpeed", s.rigSpeed);
  store.setValue("hidrawPath", QString::fromStdString(s.hidrawPath));
  store.setValue("gpio", s.gpio);
}

std::optional<uint64_t> ProgramSettings::DialFrequency() {
  bool ok = false;
  const qulonglong hz = Store().value("log/dial-hz").toULongLong(&ok);
  // 0 means no frequency, the same as a missing or unreadable value.
  if (!ok || hz == 0) return std::nullopt;
  return hz;
}

// The cast is needed because uint64_t may be a different type from qulonglong, the one QVariant
// takes.
void ProgramSettings::SetDialFrequency(uint64_t hz) { Store().setValue("log/dial-hz", static_cast<qulonglong>(hz)); }

NetworkSettings ProgramSettings::Network() {
  QSettings store = Store();
  store.beginGroup(kNetworkGroup);
  NetworkSettings s;
  s.on = store.value("on", s.on).toBool();
  s.target.host = store.value("host", QString::fromStdString(s.target.host)).toString().toStdString();
  // Checked as an int before it is narrowed: 70000 cast straight to uint16_t would turn into port
  // 4464, whereas here the default port stays.
  const int port = store.value("port", s.target.port).toInt();
  if (port > 0 && port <= 65535) s.target.port = static_cast<uint16_t>(port);
  const int ttl = store.value("ttl", s.target.multicastTtl).toInt();
  // The TTL field of an IP packet has eight bits, hence 255; 0 would keep multicast messages on
  // this host.
  if (ttl >= 1 && ttl <= 255) s.target.multicastTtl = ttl;
  return s;
}

void ProgramSettings::SetNetwork(const NetworkSettings& s) {
  QSettings store = Store();
  store.beginGroup(kNetworkGroup);
  store.setValue("on", s.on);
  store.setValue("host", QString::fromStdString(s.target.host));
  store.setValue("port", s.target.port);
  store.setValue("ttl", s.target.multicastTtl);
}

PeriodChoice ProgramSettings::TransmitPeriods() {
  QSettings store = Store();
  store.beginGroup(kPeriodsGroup);
  PeriodChoice c;
  c.on = store.value("on", false).toBool();
  const std::chrono::milliseconds length(store.value("lengthMs", 0).toLongLong());
  // A length that is not offered leaves the default of PeriodChoice in place; the other fields are
  // still taken from the store.
  if (IsOfferedPeriodLength(length)) c.length = length;
  c.second = store.value("second", false).toBool();
  c.beaconOnBoundaries = store.value("beaconOnBoundaries", false).toBool();
  return c;
}

void ProgramSettings::SetTransmitPeriods(const PeriodChoice& c) {
  QSettings store = Store();
  store.beginGroup(kPeriodsGroup);
  store.setValue("on", c.on);
  // Stored in milliseconds, so 30 s is written as 30000.
  store.setValue("lengthMs", static_cast<qlonglong>(c.length.count()));
  store.setValue("second", c.second);
  store.setValue("beaconOnBoundaries", c.beaconOnBoundaries);
}

}  // namespace qvr
