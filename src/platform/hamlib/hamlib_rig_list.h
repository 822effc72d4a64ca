// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

namespace qvr {

struct RigModelEntry {
  int model;
  std::string maker;
  std::string name;
};

// Every rig model hamlib knows, sorted by maker and model name (ignoring
// case), then by number.
std::vector<RigModelEntry> HamlibRigModels();

}  // namespace qvr
