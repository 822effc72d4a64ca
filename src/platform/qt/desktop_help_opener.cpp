// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/desktop_help_opener.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace qvr {

std::string DesktopHelpOpener::Locate(const std::string& fileName) const {
  const QString name = QString::fromStdString(fileName);
  // Bare names only: a page name never reaches another folder.
  if (name.isEmpty() || name.contains('/') || name == "." || name == "..") return {};
  for (const QString& dir : {QDir::currentPath(), QString::fromStdString(dataDir_)}) {
    if (dir.isEmpty()) continue;
    const QFileInfo page(QDir(dir), name);
    if (page.isFile() && page.isReadable()) return page.absoluteFilePath().toStdString();
  }
  return {};
}

void DesktopHelpOpener::OpenHelpPage(const std::string& fileName) {
  const std::string path = Locate(fileName);
  if (path.empty()) return;  // a missing page shows nothing
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

}  // namespace qvr
