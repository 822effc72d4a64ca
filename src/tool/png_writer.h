// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

#include "tool/hell_decoder.h"

namespace qvr {

// Writes the picture as an 8-bit RGB PNG. Throws ToolError on failure.
void WritePng(const std::string& path, const Picture& picture);

}  // namespace qvr
