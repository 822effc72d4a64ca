// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/hamlib/hamlib_ptt_line.h"

#include <hamlib/rig.h>
#include <sys/stat.h>

#include <clocale>
#include <string>

namespace qvr {
namespace {

// hamlib 4.5 keeps the pointer that setlocale(LC_NUMERIC, NULL) returns,
// switches to "C" (which frees the string behind that pointer when the
// program runs in the desktop's locale, as Qt sets it) and later restores
// from the freed pointer. Around hamlib's calls the numeric locale is "C",
// whose name is static, and the program's own is restored from a copy.
class NumericLocaleC {
 public:
  NumericLocaleC() {
    const char* current = std::setlocale(LC_NUMERIC, nullptr);
    saved_ = current != nullptr ? current : "C";
    std::setlocale(LC_NUMERIC, "C");
  }
  ~NumericLocaleC() { std::setlocale(LC_NUMERIC, saved_.c_str()); }
  NumericLocaleC(const NumericLocaleC&) = delete;
  NumericLocaleC& operator=(const NumericLocaleC&) = delete;

 private:
  std::string saved_;
};

}  // namespace

void QuietHamlib() {
  static const bool once = [] {
    rig_set_debug(RIG_DEBUG_ERR);
    return true;
  }();
  (void)once;
}

HamlibPttLine::HamlibPttLine(const PttSettings& settings) : settings_(settings) {}

HamlibPttLine::~HamlibPttLine() { Close(); }

bool HamlibPttLine::SetConf(const char* name, const std::string& value) {
  const token_t token = rig_token_lookup(rig_, name);
  return token != RIG_CONF_END && rig_set_conf(rig_, token, value.c_str()) == RIG_OK;
}

bool HamlibPttLine::Configure() {
  if (settings_.method == PttMethod::Cm108) {
    // hamlib opens the path it is given and writes HID reports to it: only a
    // device may be named, never a plain file.
    struct stat st {};
    if (::stat(settings_.hidrawPath.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    if (settings_.gpio < 1 || settings_.gpio > 8) return false;
    return SetConf("ptt_type", "CM108") && SetConf("ptt_pathname", settings_.hidrawPath) &&
           SetConf("ptt_bitnum", std::to_string(settings_.gpio - 1));
  }
  if (!settings_.rigPort.empty() && !SetConf("rig_pathname", settings_.rigPort)) return false;
  // Only serial rigs have a speed; a network rig has no such setting.
  if (settings_.rigSpeed > 0 && rig_->caps->port_type == RIG_PORT_SERIAL &&
      !SetConf("serial_speed", std::to_string(settings_.rigSpeed)))
    return false;
  // Keyed by CAT command, whatever the rig's own PTT default is.
  return SetConf("ptt_type", "RIG");
}

bool HamlibPttLine::Open() {
  Close();
  QuietHamlib();
  if (settings_.method == PttMethod::SerialLines) return false;
  if (settings_.method == PttMethod::HamlibCat && settings_.rigModel <= 0) return false;
  const rig_model_t model =
      settings_.method == PttMethod::Cm108 ? RIG_MODEL_DUMMY : static_cast<rig_model_t>(settings_.rigModel);
  const NumericLocaleC numericLocale;
  rig_ = rig_init(model);
  if (rig_ == nullptr) return false;
  if (!Configure() || rig_open(rig_) != RIG_OK) {
    rig_cleanup(rig_);
    rig_ = nullptr;
    return false;
  }
  // A path that cannot be released is no use; it also starts released.
  if (!SetPtt(false)) {
    Close();
    return false;
  }
  return true;
}

bool HamlibPttLine::SetPtt(bool on) {
  const NumericLocaleC numericLocale;
  return rig_ != nullptr && rig_set_ptt(rig_, RIG_VFO_CURR, on ? RIG_PTT_ON : RIG_PTT_OFF) == RIG_OK;
}

bool HamlibPttLine::Key() { return SetPtt(true); }

bool HamlibPttLine::Release() { return SetPtt(false); }

void HamlibPttLine::Close() {
  if (rig_ == nullptr) return;
  SetPtt(false);
  const NumericLocaleC numericLocale;
  rig_close(rig_);
  rig_cleanup(rig_);
  rig_ = nullptr;
}

std::optional<bool> HamlibPttLine::ReadBack() {
  const NumericLocaleC numericLocale;
  ptt_t ptt = RIG_PTT_OFF;
  if (rig_ == nullptr || rig_get_ptt(rig_, RIG_VFO_CURR, &ptt) != RIG_OK) return std::nullopt;
  return ptt != RIG_PTT_OFF;
}

std::optional<uint64_t> HamlibPttLine::DialFrequencyHz() {
  if (rig_ == nullptr || settings_.method != PttMethod::HamlibCat) return std::nullopt;
  const NumericLocaleC numericLocale;
  // hamlib answers from its cache for a while; the dial may have been turned since.
  rig_set_cache_timeout_ms(rig_, HAMLIB_CACHE_FREQ, 0);
  freq_t hz = 0;
  if (rig_get_freq(rig_, RIG_VFO_CURR, &hz) != RIG_OK || !(hz >= 1.0 && hz < 1e12)) return std::nullopt;
  return static_cast<uint64_t>(hz + 0.5);
}

HamlibPttLines::HamlibPttLines() { QuietHamlib(); }

std::unique_ptr<PttLine> HamlibPttLines::MakeLine(const PttSettings& settings) {
  return std::make_unique<HamlibPttLine>(settings);
}

}  // namespace qvr
