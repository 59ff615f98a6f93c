/*
 * Takes the parsed options of a measuring run and hands back its exit code.
 */
#pragma once

#include "cli_options.h"
#include "exit_codes.h"

ExitCode runMeasure(const CliOptions& options);
