#pragma once
// The commands of progrzk-cli, each returning its exit status: 0 everything
// done on every port, 1 a device differs, refused, did not answer, did not
// confirm a write, or the run was interrupted, 2 an input error.
#include "cli_args.h"

namespace rzk::cli {

int RunPorts(const CliArgs& args);
// read, compare, apply: one job a port, all in the one event loop.
int RunJobs(const CliArgs& args);

}  // namespace rzk::cli
