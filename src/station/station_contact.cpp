// SPDX-License-Identifier: GPL-3.0-or-later
// The station's contact log: the contact as the dialog first shows it, and
// its record appended to the log.
#include <cmath>

#include "platform/utc_clock.h"
#include "station/adif_record.h"
#include "station/contact_log_file.h"
#include "station/read_text_format.h"
#include "station/station.h"

namespace qvr {
namespace {

// Fills a draft contact from the clock, the prefill, the settings and the rig, and later checks
// and stores the contact it is handed. Drafting writes nothing to the log. Logging refuses a bad
// contact before the file is touched, and the prefill and the listener hear of a contact only
// after the append succeeded. An empty result means success; otherwise it is the message to show.
std::string Utf8(std::u32string_view text) {
  std::string out;
  for (const char32_t c : text) AppendUtf8(out, c);
  return out;
}

bool IsBlank(char32_t c) { return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == U'\u2029'; }

// The selection's last callsign; else the selection itself, upper-cased,
// without the blanks around it.
std::string CallFromSelection(std::u32string_view selected, std::string_view ownCall) {
  if (std::string call = LastCallsignIn(selected, ownCall); !call.empty()) return call;
  while (!selected.empty() && IsBlank(selected.front())) selected.remove_prefix(1);
  while (!selected.empty() && IsBlank(selected.back())) selected.remove_suffix(1);
  std::u32string upper(selected);
  // Only ASCII letters change; an accented letter passes through as it is.
  for (char32_t& c : upper) {
    if (c >= U'a' && c <= U'z') c = c - U'a' + U'A';
  }
  return Utf8(upper);
}

}  // namespace

ContactDraft Station::DraftContact(std::u32string_view selectedText, std::optional<uint64_t> typedDialHz) {
  ContactDraft draft;
  LoggedContact& c = draft.contact;
  c.end = clock_->Now();
  // Without a recorded start the contact starts and ends at the same instant.
  c.start = contactPrefill_.Start().value_or(c.end);
  const std::string& ownCall = settings_.callsign;
  c.theirCall = selectedText.empty() ? contactPrefill_.LastCallsign(ownCall) : CallFromSelection(selectedText, ownCall);
  c.ownCall = ownCall;
  c.mode = kHellMode;
  c.submode = kSlowHellSubmode;
  // The clamp comes before the unsigned cast, where a negative tone would wrap to a huge value.
  // 979.6 Hz becomes 980.
  draft.toneHz = static_cast<uint64_t>(std::lround(std::max(0.0f, tuning_.frequency)));
  // A frequency read from the rig wins over the typed one, and dialFromRig records which was used.
  // With neither, frequencyHz keeps its default.
  if (std::optional<uint64_t> rig = ptt_.DialFrequencyHz()) {
    draft.dialHz = rig;
    draft.dialFromRig = true;
  } else {
    draft.dialHz = typedDialHz;
  }
  if (draft.dialHz) c.frequencyHz = AirFrequency(*draft.dialHz, draft.toneHz);
  return draft;
}

std::string Station::LogContact(const LoggedContact& contact, const std::string& folder,
                                std::string_view programVersion) {
  if (std::string problem = AdifProblem(contact); !problem.empty()) return "Cannot log the contact: " + problem + ".";
  const std::string record = AdifRecord(contact);
  const std::string failure = AppendContactRecord(std::filesystem::path(folder) / kContactLogFileName,
                                                  AdifHeader(clock_->Now(), programVersion), record);
  if (!failure.empty()) return "Cannot log the contact: " + failure + ".";
  contactPrefill_.ContactLogged();
  if (contactLogged_) contactLogged_(contact, record);
  return {};
}

}  // namespace qvr
