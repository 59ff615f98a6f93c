#pragma once

#include "cli_options.h"
#include "exit_codes.h"

// `report FILE`: a test recording summed up line by line, as a table or (--json) for scripts. Nothing is
// sent to a unit.
ExitCode runReport(const CliOptions& options);
