// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace qvr {

// The commands of quillonvr-tool. `args` are the words after the command
// name. Messages go to `out` (help) and `err` (errors, progress); the result
// is the process exit status: 0 done, 1 failure, 2 bad usage.
int RunEncode(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);
int RunDecode(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool progressIsTty);
int RunSimulate(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// Whole command line: "encode ...", "decode ...", "simulate ...", "--help", "--version".
int RunTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err,
            bool progressIsTty);

}  // namespace qvr
