// The helpers the kind panels share, in four pieces: the field edits (uFieldEdits), the choices
// and their models (uChoiceModels), the kept choices of elements (uElementChoices) and the
// two-column grids (uStringGrid).
#pragma once

#include "uChoiceModels.h"
#include "uElementChoices.h"
#include "uFieldEdits.h"
#include "uStringGrid.h"
