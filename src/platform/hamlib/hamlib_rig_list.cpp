// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/hamlib/hamlib_rig_list.h"

#include <hamlib/rig.h>

#include <algorithm>
#include <cctype>

#include "platform/hamlib/hamlib_ptt_line.h"

namespace qvr {

namespace {

// Called back by rig_list_foreach for each model; list is the address of the vector in
// HamlibRigModels, so the cast must match that type. A null maker or model name becomes an empty
// string, because a std::string must not be built from null.
int AddModel(const struct rig_caps* caps, rig_ptr_t list) {
  auto* models = static_cast<std::vector<RigModelEntry>*>(list);
  models->push_back({static_cast<int>(caps->rig_model), caps->mfg_name ? caps->mfg_name : "",
                     caps->model_name ? caps->model_name : ""});
  return 1;  // go on
}

std::string Folded(const std::string& text) {
  std::string folded = text;
  // tolower is undefined for negative values other than EOF, which a plain char can hold for
  // non-ASCII bytes.
  for (char& c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return folded;
}

}  // namespace

std::vector<RigModelEntry> HamlibRigModels() {
  QuietHamlib();
  // Must come before the listing, which visits only models already registered.
  rig_load_all_backends();
  std::vector<RigModelEntry> models;
  rig_list_foreach(AddModel, &models);
  std::sort(models.begin(), models.end(), [](const RigModelEntry& a, const RigModelEntry& b) {
    const std::string am = Folded(a.maker), bm = Folded(b.maker);
    if (am != bm) return am < bm;
    const std::string an = Folded(a.name), bn = Folded(b.name);
    if (an != bn) return an < bn;
    // The number settles equal names, so the order does not depend on std::sort, which is not
    // stable.
    return a.model < b.model;
  });
  return models;
}

}  // namespace qvr
