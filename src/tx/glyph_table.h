// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The transmit font lives with the common code, so that the text reader
// decides characters from the very glyphs the modulator sends.
#include "common/glyph_table.h"
