// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>

namespace qvr::test {

// A fresh working directory holding a KORVTONE.INI with the given text, made
// the current directory for the object's life (the program reads its
// configuration from the working directory).
class ConfigWorkDir {
 public:
  explicit ConfigWorkDir(const std::string& configText) : previous_(QDir::currentPath()) {
    if (!dir_.isValid()) return;
    QDir::setCurrent(dir_.path());
    QFile config("KORVTONE.INI");
    ready_ =
        config.open(QIODevice::WriteOnly) && config.write(configText.data(), static_cast<qint64>(configText.size())) ==
                                                 static_cast<qint64>(configText.size());
  }
  ~ConfigWorkDir() { QDir::setCurrent(previous_); }
  ConfigWorkDir(const ConfigWorkDir&) = delete;
  ConfigWorkDir& operator=(const ConfigWorkDir&) = delete;

  bool Ready() const { return ready_; }

 private:
  QString previous_;
  QTemporaryDir dir_;
  bool ready_ = false;
};

}  // namespace qvr::test
