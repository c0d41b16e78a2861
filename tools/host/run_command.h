// Carries out one command of the host's command line.
#pragma once

#include "command_line.h"

#include <ostream>

namespace kelm::host
{

// Returns the process exit code: 0 on success, 1 when the plug-in or a file fails.
int runCommand(const Options& options, std::ostream& out, std::ostream& err);

} // namespace kelm::host
