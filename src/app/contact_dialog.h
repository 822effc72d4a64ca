// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "station/contact_prefill.h"

class QDialogButtonBox;
class QLabel;
class QLineEdit;

namespace qvr {

class MessageBox;

// "Log contact": the contact as the station drafted it, every field
// editable. OK hands the contact to `logContact`, which appends it to the
// log and returns why it could not; then the reason is shown and the dialog
// stays open with everything typed. Cancel changes nothing.
class ContactDialog final : public QDialog {
  Q_OBJECT
 public:
  using LogContact = std::function<std::string(const LoggedContact&)>;
  ContactDialog(const ContactDraft& draft, LogContact logContact, MessageBox& messages, QWidget* parent);

  // The contact the fields show; an empty `problem` when they all read.
  LoggedContact Shown(std::string& problem) const;
  // The dial frequency typed, nullopt when the box is empty or unreadable.
  std::optional<uint64_t> Dial() const;
  bool DialFromRig() const { return draft_.dialFromRig; }

  void accept() override;

  QLineEdit *callBox = nullptr, *startBox = nullptr, *endBox = nullptr, *dialBox = nullptr, *reportSentBox = nullptr,
            *reportReceivedBox = nullptr, *locatorBox = nullptr, *commentBox = nullptr;
  QLabel *ownCallLabel = nullptr, *frequencyLabel = nullptr;
  QDialogButtonBox* buttons = nullptr;

 private:
  void ShowFrequency();

  ContactDraft draft_;
  LogContact logContact_;
  MessageBox& messages_;
};

// "2026-12-16 07:12:30" in UTC, as the dialog shows a time, and back;
// nullopt for text that is no such time.
std::string DialogTimeText(UtcTime time);
std::optional<UtcTime> DialogTimeFrom(const std::string& text);
// "144.3" (MHz, at most six decimals) to Hz; nullopt for text that is no
// such number.
std::optional<uint64_t> HertzFromMegahertz(const std::string& text);

}  // namespace qvr
