// The formula commands of yart-rules: graph (what formulas depend on) and rename-ident (rename an
// Ident and the formulas that use it).
#pragma once

#include "uCommandLine.h"

// Each runs its command on its parsed command line and returns the exit status; a fault of the
// arguments or of the set is raised as an exception whose text is the one line for standard
// error.
int GraphCommand(const TCommandLine& args);
int RenameIdentCommand(const TCommandLine& args);
