// The helpers the kind panels share, in three pieces: the field edits (uFieldEdits), the choices
// and their models (uChoiceModels) and the two-column grids (uStringGrid).
#pragma once

#include "uChoiceModels.h"
#include "uFieldEdits.h"
#include "uStringGrid.h"
