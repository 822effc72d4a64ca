// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QString>

#include <string>

#include "common/utc_time.h"
#include "station/station_view.h"

namespace qvr {

// What a saved picture records about the moment it was taken.
struct PlotFacts {
  UtcTime utc;
  StationView view;
  std::string callsign;  // 8-bit codes, as the set-up panel keeps it
};

// "20261216-071230Z-1000Hz-3cpm": the names of a saved pair start with this.
// Made only from the time and numbers, never from outside text.
QString SavedPictureStem(const PlotFacts& facts);
// "3 char/min", "peak scan"/"tracking": the texts of the pictures' chunks.
QString SpeedText(Speed speed);
QString ReceiverText(ReceiverKind receiver);

// Writes the Hell plot and the waterfall as `<stem>-plot.png` and
// `<stem>-waterfall.png` into `folder` (made when missing), with the facts in
// PNG text chunks. Each file is written under a temporary name and renamed;
// a pair that cannot be written whole leaves nothing behind. A name that is
// already taken gets "-2", "-3"... after the stem. Returns an empty string on
// success, else why it failed, for people.
QString SavePlotPair(const QImage& plot, const QImage& waterfall, const QString& folder, const PlotFacts& facts);

}  // namespace qvr
