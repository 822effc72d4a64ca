// SPDX-License-Identifier: GPL-3.0-or-later
#include "station/ptt_keyer.h"

#include "station/serial_ptt_line.h"

namespace qvr {

PttKeyer::PttKeyer(SerialLine& line, MessageBox& messages) : serial_(line), messages_(messages) {}

PttKeyer::~PttKeyer() { CloseLine(); }

void PttKeyer::Say(const char* text) { messages_.Show(kProgramCaption, text, MessageIcon::Warning); }

void PttKeyer::OpenPttPort(const std::string& name) {
  serialPort_ = name;
  if (settings_.method == PttMethod::SerialLines) OpenLine();
}

void PttKeyer::ClosePttPort() {
  serialPort_.reset();
  if (settings_.method == PttMethod::SerialLines) CloseLine();
}

void PttKeyer::UseMethod(const PttSettings& settings) {
  CloseLine();
  settings_ = settings;
  if (settings_.method != PttMethod::SerialLines || serialPort_) OpenLine();
}

void PttKeyer::OpenLine() {
  // An open path would otherwise be lost still holding the transmitter.
  CloseLine();
  if (settings_.method == PttMethod::SerialLines) {
    line_ = std::make_unique<SerialPttLine>(serial_, serialPort_.value_or(""));
  } else if (maker_) {
    line_ = maker_->MakeLine(settings_);
  }
  if (line_ && line_->Open()) return;
  line_.reset();
  switch (settings_.method) {
    case PttMethod::SerialLines: messages_.Show(kSerialCaption, kCannotOpenPortText, MessageIcon::Warning); break;
    case PttMethod::HamlibCat: Say(kCannotOpenRigText); break;
    case PttMethod::Cm108: Say(kCannotOpenCm108Text); break;
  }
}

void PttKeyer::CloseLine() {
  if (!line_) return;
  line_->Close();
  line_.reset();
}

void PttKeyer::KeyPtt() {
  if (!PttPortOpen() || line_->Key()) return;
  // A key that failed half way must not leave the transmitter on.
  line_->Release();
  Say(kCannotKeyText);
}

void PttKeyer::UnkeyPtt() {
  if (!PttPortOpen() || line_->Release()) return;
  // One more try: a CAT command can be lost on a busy line.
  if (line_->Release()) return;
  Say(kCannotReleaseText);
}

std::optional<uint64_t> PttKeyer::DialFrequencyHz() {
  // A CM108 interface keys through hamlib's dummy rig: no dial to ask.
  if (settings_.method != PttMethod::HamlibCat || !PttPortOpen()) return std::nullopt;
  return line_->DialFrequencyHz();
}

}  // namespace qvr
