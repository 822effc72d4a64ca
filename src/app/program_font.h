// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>

namespace qvr {

// A sans-serif face with the metrics the layout was drawn for (8 pt,
// 11-pixel characters); any sans-serif face stands in where it is missing.
// The window sets it on itself, so that it looks the same whatever the
// application's font.
inline QFont ProgramFont() {
  QFont font("Liberation Sans");
  font.setStyleHint(QFont::SansSerif);
  font.setPointSize(8);
  return font;
}

}  // namespace qvr
