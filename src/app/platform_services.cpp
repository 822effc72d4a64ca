// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/platform_services.h"

namespace qvr {

PlatformServices::PlatformServices() : help_(QVR_DATA_DIR), hamlib_(HamlibModule::PlacesBesideProgram()) {}

}  // namespace qvr
