/*
 * Entry points of the settings commands: parsed options in, exit code out.
 */
#pragma once

#include "cli_options.h"
#include "exit_codes.h"

ExitCode runScan(const CliOptions& options);
ExitCode runRead(const CliOptions& options);
ExitCode runWrite(const CliOptions& options);
ExitCode runRestore(const CliOptions& options);
