// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/program_settings.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace qvr {
namespace {

constexpr const char* kReceiverKey = "receiver/tracking";
constexpr const char* kLogFolderKey = "log/folder";
constexpr const char* kArchiveKey = "log/archive";
constexpr const char* kInputDeviceKey = "sound/input";
constexpr const char* kOutputDeviceKey = "sound/output";

QSettings Store() { return QSettings("QuillonVR", "QuillonVR"); }

}  // namespace

ReceiverKind ProgramSettings::Receiver() {
  // The peak-scan receiver at first start.
  return Store().value(kReceiverKey, false).toBool() ? ReceiverKind::Tracking : ReceiverKind::PeakScan;
}

void ProgramSettings::SetReceiver(ReceiverKind receiver) {
  Store().setValue(kReceiverKey, receiver == ReceiverKind::Tracking);
}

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

}  // namespace qvr
