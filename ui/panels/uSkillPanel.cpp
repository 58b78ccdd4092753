/*
 * Builds the skill's edits and drop-down in code and moves values between them and a TSkill. The
 * constructor creates the controls, links their change signals to Modified and stacks them in one
 * column. ShowElement copies a skill into the controls, and StoreElement writes them back into the
 * skill it is given, so the panel keeps no pointer to the skill between the two calls.
 */
#include "uSkillPanel.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "uFieldCaptions.h"
#include "uFormulaField.h"
#include "uPanelUtils.h"
#include "uRuleDocument.h"

TSkillPanel::TSkillPanel(TRuleDocument& document, QWidget* parent)
    : TKindPanel(QStringLiteral("ceAdvBox5"), document, parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(2);
    auto addRow = [&](const QString& caption, QWidget* field) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(field);
        layout->addWidget(label);
        layout->addWidget(field);
        layout->addSpacing(4);
    };
    auto newEdit = [&](const char* name) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        GuardEdit(edit);
        connect(edit, &QLineEdit::textChanged, this, &TKindPanel::Modified);
        return edit;
    };
    ceSkillPenalty = newEdit("ceSkillPenalty");
    ceSkillIdent = newEdit("ceSkillIdent");
    ceSkillFormula = newEdit("ceSkillFormula");
    ceSkillResist = new QComboBox(this);
    ceSkillResist->setObjectName(QStringLiteral("ceSkillResist"));
    PrepareCombo(ceSkillResist, TChoiceBox::Of(ceSkillResist));
    connect(ceSkillResist, &QComboBox::currentIndexChanged, this, &TKindPanel::Modified);

    addRow(FieldCaption<TSkill>("Penalty"), ceSkillPenalty);
    addRow(FieldCaption<TSkill>("Ident"), ceSkillIdent);
    // This row must be added before the live line below is inserted: each addRow appends three
    // items, so the formula edit has index 7 and the line goes in at 8, ahead of the row's
    // spacing. For an edit not yet in the layout, indexOf gives -1 and the line would land at the
    // top.
    addRow(FieldCaption<TSkill>("Formula"), ceSkillFormula);
    // The formula's live line, under it (an empty formula is allowed for a skill).
    layout->insertWidget(layout->indexOf(ceSkillFormula) + 1,
                         (new TFormulaField(Document(), ceSkillFormula, false))->Line());
    addRow(FieldCaption<TSkill>("Resist"), ceSkillResist);
    layout->addStretch(1);
}

void TSkillPanel::ShowElement(const TAtom& element) {
    // The cast is unchecked, so callers must pass a TSkill; StoreElement relies on the same.
    const auto& skill = static_cast<const TSkill&>(element);
    ceSkillPenalty->setText(QString::number(skill.Penalty));
    ceSkillIdent->setText(ToQt(skill.Ident));
    ceSkillFormula->setText(ToQt(skill.Formula));
    // The entries have to be in place before SelectCode can find the one for the stored code.
    ShowChoices(ceSkillResist,
                TElementChoices::Of(Document())
                    .AttributesOfGroup(agSecondary, QStringLiteral("(отсутствует)")));
    SelectCode(ceSkillResist, skill.Resist);
}

void TSkillPanel::StoreElement(TAtom& element) {
    auto& skill = static_cast<TSkill&>(element);
    // Values the user did not touch stay as loaded (a negative penalty, a resistance that names no
    // secondary attribute); the validation judges them.
    StoreInt(ceSkillPenalty, skill.Penalty, 0);
    // Both texts are written on every store, touched or not.
    skill.Ident = FromQt(ceSkillIdent->text());
    skill.Formula = FromQt(ceSkillFormula->text());
    skill.Resist = SelectedCode(ceSkillResist, skill.Resist);
}
