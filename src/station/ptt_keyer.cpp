// SPDX-License-Identifier: GPL-3.0-or-later
#include "station/ptt_keyer.h"

namespace qvr {

PttKeyer::PttKeyer(SerialLine& line, MessageBox& messages) : line_(line), messages_(messages) {}

PttKeyer::~PttKeyer() { ClosePttPort(); }

void PttKeyer::OpenPttPort(const std::string& name) {
  // An open port would otherwise be lost still holding its lines.
  ClosePttPort();
  if (!line_.Open(name)) {
    messages_.Show(kSerialCaption, kCannotOpenPortText, MessageIcon::Warning);
    return;
  }
  // Whatever state the lines were left in, a newly opened port is released.
  line_.SetKeyLines(false);
  open_ = true;
}

void PttKeyer::ClosePttPort() {
  if (!open_) return;
  open_ = false;
  line_.Close();
}

void PttKeyer::KeyPtt() {
  if (open_) line_.SetKeyLines(true);
}

void PttKeyer::UnkeyPtt() {
  if (open_) line_.SetKeyLines(false);
}

}  // namespace qvr
