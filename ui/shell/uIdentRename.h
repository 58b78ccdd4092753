// Renaming an Ident that formulas use, in the editor: when a panel's store changes the Ident of an
// attribute or skill that formulas name, the user is asked "Заменить «С» на «Сл» в N формулах?"
// and, on yes, every such formula is rewritten in the same step as the rename, so one undo takes
// back both.
#pragma once

#include <QString>
#include <string>

#include "uRenameIdent.h"
#include "uRuleDocument.h"

class QWidget;
class TDialogs;

struct TIdentRename {
    // The user is still typing the new Ident: it waits, the rest of the panel is stored.
    bool Wait = false;
    // The formulas of the plan are to be rewritten.
    bool Rewrite = false;
    TRenamePlan Plan;
    std::string NewIdent;  // Windows-1251
};

// Before the store of the element at ref: typed is the Ident its panel shows; final tells that
// the user is done with it (the field or the element was left). Asks when the Ident changes,
// the old one is used by formulas and the rename is sound (the new Ident is a free name).
TIdentRename PrepareIdentRename(const TRuleDocument& document, TElementRef ref,
                                const QString& typed, bool final, TDialogs& dialogs,
                                QWidget* parent);

// In the step of the store, after the panel stored its fields into element: puts the old Ident
// back while waiting, or rewrites every formula of the plan. True when the element's own formula
// was rewritten (its panel then shows it again).
bool ApplyIdentRename(TRuleChange& step, const TIdentRename& rename, TAtom& element);
