/*
 * Shows one attribute in a grid of fields and writes the fields back into it. The constructor
 * builds the widgets and routes their change signals into Modified. ShowElement fills the fields
 * and StoreElement reads them; both cast the element to TAttribute without a check, so a caller
 * must pass nothing else. The two limit lists matter just for the group agPrimary: showing hides
 * them for other groups and storing then leaves Min and Max alone, so both methods must keep
 * testing the same condition.
 */
#include "uAttrPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "uFieldCaptions.h"
#include "uFormulaField.h"
#include "uPanelUtils.h"
#include "uRuleDocument.h"

namespace {

QLineEdit* NewEdit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    GuardEdit(edit);
    return edit;
}

// The field has to be created before its label, because it is handed over here as the buddy.
QLabel* NewLabel(QWidget* parent, const QString& text, QWidget* buddy) {
    auto* label = new QLabel(text, parent);
    label->setBuddy(buddy);
    return label;
}

}  // namespace

TAttrPanel::TAttrPanel(TRuleDocument& document, QWidget* parent)
    : TKindPanel(QStringLiteral("ceAdvBox1"), document, parent) {
    ceAttrIdent = NewEdit(this, "ceAttrIdent");
    ceAttrMeasure = NewEdit(this, "ceAttrMeasure");
    ceAttrFormula = NewEdit(this, "ceAttrFormula");
    ceAttrAbsMin = NewEdit(this, "ceAttrAbsMin");
    ceAttrStartOnly = new QCheckBox(FieldCaption<TAttribute>("StartOnly"), this);
    ceAttrStartOnly->setObjectName(QStringLiteral("ceAttrStartOnly"));
    ceAttrMin = new QComboBox(this);
    ceAttrMin->setObjectName(QStringLiteral("ceAttrMin"));
    PrepareCombo(ceAttrMin, TChoiceBox::Of(ceAttrMin));
    ceAttrMax = new QComboBox(this);
    ceAttrMax->setObjectName(QStringLiteral("ceAttrMax"));
    PrepareCombo(ceAttrMax, TChoiceBox::Of(ceAttrMax));
    // These two labels are kept as members, unlike the others, because ShowElement hides and shows
    // them together with their lists.
    lbAttrMin = NewLabel(this, FieldCaption<TAttribute>("Min"), ceAttrMin);
    lbAttrMin->setObjectName(QStringLiteral("lbAttrMin"));
    lbAttrMax = NewLabel(this, FieldCaption<TAttribute>("Max"), ceAttrMax);
    lbAttrMax->setObjectName(QStringLiteral("lbAttrMax"));

    // Short fields beside their labels, the formula across the box, the limits side by side.
    auto* grid = new QGridLayout(this);
    grid->setVerticalSpacing(3);
    grid->addWidget(NewLabel(this, FieldCaption<TAttribute>("Ident"), ceAttrIdent), 0, 0);
    grid->addWidget(ceAttrIdent, 0, 1);
    grid->addWidget(NewLabel(this, FieldCaption<TAttribute>("Measure"), ceAttrMeasure), 1, 0);
    grid->addWidget(ceAttrMeasure, 1, 1);
    grid->addWidget(NewLabel(this, FieldCaption<TAttribute>("AbsMin"), ceAttrAbsMin), 2, 0);
    grid->addWidget(ceAttrAbsMin, 2, 1);
    grid->addWidget(NewLabel(this, FieldCaption<TAttribute>("Formula"), ceAttrFormula), 3, 0, 1, 2);
    // The formula with its colours, completion and the live line under it.
    auto* formula = new QVBoxLayout;
    formula->setSpacing(1);
    formula->addWidget(ceAttrFormula);
    formula->addWidget((new TFormulaField(Document(), ceAttrFormula, true))->Line());
    grid->addLayout(formula, 4, 0, 1, 2);
    grid->addWidget(ceAttrStartOnly, 5, 0, 1, 2);
    auto* limits = new QGridLayout;
    limits->setVerticalSpacing(2);
    limits->addWidget(lbAttrMin, 0, 0);
    limits->addWidget(lbAttrMax, 0, 1);
    limits->addWidget(ceAttrMin, 1, 0);
    limits->addWidget(ceAttrMax, 1, 1);
    limits->setColumnStretch(0, 1);
    limits->setColumnStretch(1, 1);
    grid->addLayout(limits, 6, 0, 1, 2);
    // The empty row 7 takes up the spare height, so the fields stay together at the top.
    grid->setRowStretch(7, 1);
    grid->setColumnStretch(1, 1);

    for (QLineEdit* edit : {ceAttrIdent, ceAttrMeasure, ceAttrFormula, ceAttrAbsMin})
        connect(edit, &QLineEdit::textChanged, this, &TKindPanel::Modified);
    // Qt emits clicked for a user's click but not for the setChecked in ShowElement. The text and
    // index signals above and below also fire when code changes the value.
    connect(ceAttrStartOnly, &QCheckBox::clicked, this, &TKindPanel::Modified);
    for (QComboBox* combo : {ceAttrMin, ceAttrMax})
        connect(combo, &QComboBox::currentIndexChanged, this, &TKindPanel::Modified);
}

void TAttrPanel::ShowElement(const TAtom& element) {
    const auto& attr = static_cast<const TAttribute&>(element);
    ceAttrAbsMin->setText(QString::number(attr.AbsMin));
    ceAttrIdent->setText(ToQt(attr.Ident));
    ceAttrFormula->setText(ToQt(attr.Formula));
    ceAttrMeasure->setText(ToQt(attr.Measure));
    ceAttrStartOnly->setChecked(attr.StartOnly);
    // For the other groups the lists are not refilled and may still hold the choice of an
    // attribute shown earlier. That is harmless only because StoreElement returns before reading
    // them.
    bool primary = attr.Group == agPrimary;
    if (primary) {
        // The system attributes, one kept choice for both lists.
        TKeptChoices* system = TElementChoices::Of(Document()).AttributesOfGroup(agSystem);
        ShowChoices(ceAttrMin, system);
        ShowChoices(ceAttrMax, system);
        // The selection follows the filling, since SelectCode searches the entries the box has
        // now. With entries 1 and 2 and Min 7 it selects nothing, and StoreElement then keeps the
        // 7.
        SelectCode(ceAttrMin, attr.Min);
        SelectCode(ceAttrMax, attr.Max);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{lbAttrMin, lbAttrMax, ceAttrMin, ceAttrMax})
        w->setVisible(primary);
}

void TAttrPanel::StoreElement(TAtom& element) {
    auto& attr = static_cast<TAttribute&>(element);
    attr.StartOnly = ceAttrStartOnly->isChecked();
    attr.Ident = FromQt(ceAttrIdent->text());
    attr.Formula = FromQt(ceAttrFormula->text());
    attr.AbsMin = ReadInt(ceAttrAbsMin->text());
    attr.Measure = FromQt(ceAttrMeasure->text());
    // Group is not edited here, so this test agrees with what ShowElement decided for the same
    // element.
    if (attr.Group != agPrimary) return;
    // A list without a selection (its field names no system attribute) leaves the field as it
    // is; the validation's reference check clears what names nothing.
    attr.Min = SelectedCode(ceAttrMin, attr.Min);
    attr.Max = SelectedCode(ceAttrMax, attr.Max);
}
