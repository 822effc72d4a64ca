// SPDX-License-Identifier: GPL-3.0-or-later
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "tool/tool_commands.h"

// Hands the arguments after the program name and the standard streams to RunTool and exits with
// its result.
int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return qvr::RunTool(args, std::cin, std::cout, std::cerr, isatty(STDERR_FILENO) == 1);
}
