// SPDX-License-Identifier: GPL-3.0-or-later
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QStyleHints>
#include <QTest>

#include <gtest/gtest.h>

#include "app/cursor_blink_timeout.h"

namespace qvr {
namespace {

// Runs a timeout object against the application's style hints while a text box is shown, and
// watches the cursor flash time fall to 0 when the time runs out. A key press and a mouse click
// must each bring the earlier flash time back and start the wait anew, as must the object's end
// while it is stopped.
TEST(CursorBlinkTimeoutTest, StopsAfterTheTimeoutAndAKeyOrClickResumesTheDesktopsBlinking) {
  QStyleHints* hints = QGuiApplication::styleHints();
  const int desktop = hints->cursorFlashTime();
  // If the flash time were already 0, stopped and resumed could not be told apart below.
  ASSERT_GE(desktop, 2);
  QPlainTextEdit box;
  box.show();
  {
    CursorBlinkTimeout timeout(nullptr, 50);
    EXPECT_TRUE(timeout.Blinking());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !timeout.Blinking(); }, 2000));
    EXPECT_EQ(hints->cursorFlashTime(), 0);  // steady, not hidden
    QTest::keyClick(&box, Qt::Key_A);
    EXPECT_TRUE(timeout.Blinking());
    EXPECT_EQ(hints->cursorFlashTime(), desktop);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !timeout.Blinking(); }, 2000));
    QTest::mouseClick(box.viewport(), Qt::LeftButton);
    EXPECT_EQ(hints->cursorFlashTime(), desktop);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !timeout.Blinking(); }, 2000));
  }
  // Gone while stopped, it leaves the desktop's flash time as it found it.
  EXPECT_EQ(hints->cursorFlashTime(), desktop);
}

}  // namespace
}  // namespace qvr
