// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/qt/desktop_help_opener.h"

namespace qvr {
namespace {

// Puts empty pages in two temporary folders and checks which path the opener gives for a name: the
// current directory comes before the folder passed to it, and a failed search gives an empty
// string. The current directory belongs to the whole process, so the test saves it first and sets
// it back at the end.
void Touch(const QString& path) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

TEST(DesktopHelpOpener, WorkingDirectoryFirstThenInstalledPagesBareNamesOnly) {
  QTemporaryDir work;
  QTemporaryDir data;
  const QString previous = QDir::currentPath();
  QDir::setCurrent(work.path());
  Touch(data.filePath("qvlnhelp.htm"));
  Touch(data.filePath("qvlnhelp-nl-def-02.htm"));
  // This name now exists in both folders, so the lookup shows which wins.
  Touch(work.filePath("qvlnhelp.htm"));
  DesktopHelpOpener opener(data.path().toStdString());

  EXPECT_EQ(opener.Locate("qvlnhelp.htm"), QDir(work.path()).absoluteFilePath("qvlnhelp.htm").toStdString());
  EXPECT_EQ(opener.Locate("qvlnhelp-nl-def-02.htm"),
            QDir(data.path()).absoluteFilePath("qvlnhelp-nl-def-02.htm").toStdString());
  // Nothing found, and no name can reach another folder.
  for (const char* name : {"missing.htm", "", "../qvlnhelp.htm", "/etc/passwd", ".", ".."}) {
    EXPECT_EQ(opener.Locate(name), "") << name;
  }
  opener.OpenHelpPage("missing.htm");  // shows nothing, fails silently
  QDir::setCurrent(previous);
}

}  // namespace
}  // namespace qvr
