// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/program_settings.h"

#include <QSettings>

namespace qvr {
namespace {

constexpr const char* kReceiverKey = "receiver/tracking";

QSettings Store() { return QSettings("QuillonVR", "QuillonVR"); }

}  // namespace

ReceiverKind ProgramSettings::Receiver() {
  // The design's receiver at first start.
  return Store().value(kReceiverKey, false).toBool() ? ReceiverKind::Tracking : ReceiverKind::PeakScan;
}

void ProgramSettings::SetReceiver(ReceiverKind receiver) {
  Store().setValue(kReceiverKey, receiver == ReceiverKind::Tracking);
}

}  // namespace qvr
