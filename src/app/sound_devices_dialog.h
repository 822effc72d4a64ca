// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include <vector>

#include "platform/sound_device_catalog.h"

class QComboBox;

namespace qvr {

// "Sound devices": the recording and playback devices the sound server
// offers now, "desktop default" first, with the current choice selected.
// A remembered device that is not offered now stays listed as missing, so
// the dialog never changes the choice by itself.
class SoundDevicesDialog final : public QDialog {
  Q_OBJECT
 public:
  SoundDevicesDialog(SoundDeviceCatalog& catalog, const QString& input, const QString& output, QWidget* parent);

  // The chosen devices' names; empty for the desktop's default.
  QString Input() const;
  QString Output() const;

  QComboBox* inputBox = nullptr;
  QComboBox* outputBox = nullptr;

 private:
  static void Fill(QComboBox* box, const std::vector<SoundDeviceInfo>& devices, const QString& chosen);
};

}  // namespace qvr
