#include "uSpellPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>
#include <QStringList>
#include <QVBoxLayout>

#include "uElidedTips.h"
#include "uFieldCaptions.h"
#include "uFormulaField.h"
#include "uPanelUtils.h"
#include "uRuleDocument.h"

namespace {

// The target and component bits the check boxes stand for; other bits of a loaded spell are kept.
constexpr unsigned TargetMask = 0x0F;
constexpr unsigned ComponentMask = 0x07;

template <size_t N>
void FillFixed(QComboBox* combo, const std::array<std::string, N>& names) {
    TStringList list;
    for (size_t i = 0; i < N; ++i)
        list.Add(names[i], int32_t(i));
    FillCombo(combo, list);
}

template <size_t N>
void FitFixed(QComboBox* combo, const std::array<std::string, N>& names) {
    QStringList texts;
    for (const std::string& name : names)
        texts << ToQt(name);
    FitChoices(combo, texts);
}

QLineEdit* TextEdit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setValidator(new TCp1251Validator(edit));
    return edit;
}

QLineEdit* NumberEdit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    FitAnyNumber(edit);
    return edit;
}

QComboBox* Combo(QWidget* parent, const char* name) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return combo;
}

QGroupBox* Box(QWidget* parent, const QString& title, const char* name) {
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QLabel* Label(const QString& text, QWidget* buddy) {
    auto* label = new QLabel(text, buddy->parentWidget());
    label->setBuddy(buddy);
    return label;
}

void KeepSpaceWhenHidden(QWidget* widget) {
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
}

template <size_t N>
uint8_t Bits(uint8_t stored, unsigned mask, const std::array<QCheckBox*, N>& boxes) {
    unsigned bits = stored & ~mask;
    for (size_t i = 0; i < N; ++i)
        if (boxes[i]->isChecked()) bits |= 1u << i;
    return static_cast<uint8_t>(bits);
}

}  // namespace

TSpellPanel::TSpellPanel(TRuleDocument& document, QWidget* parent)
    : TKindPanel(QStringLiteral("ceAdvBox11"), document, parent) {
    // Requirements: the skill group, the circle and one grid row per skill of the group.
    ceSpellReqBox = Box(this, FieldTitle<TSpell>("Demands"), "ceSpellReqBox");
    ceSpellSkillGroup = Combo(ceSpellReqBox, "ceSpellSkillGroup");
    TChoiceBox::Of(ceSpellSkillGroup);
    ceSpellCircle = NumberEdit(ceSpellReqBox, "ceSpellCircle");
    ceSpellDemands =
        new TStringGrid(QStringLiteral("ceSpellDemands"), QString(), QString(), ceSpellReqBox);
    KeepSpaceWhenHidden(ceSpellDemands);
    auto* req = new QGridLayout(ceSpellReqBox);
    req->setContentsMargins(6, 1, 6, 2);
    req->setSpacing(2);
    req->setHorizontalSpacing(8);
    // The circle has a row of its own under the skill group: its edit is as wide as any 32-bit
    // number needs, which the row of the group's caption has no room for.
    req->addWidget(Label(FieldCaption<TSpell>("SkillGroup"), ceSpellSkillGroup), 0, 0, 1, 2);
    req->addWidget(ceSpellSkillGroup, 1, 0, 1, 2);
    auto* circle = new QHBoxLayout;
    circle->addWidget(Label(FieldCaption<TSpell>("Circle"), ceSpellCircle));
    circle->addWidget(ceSpellCircle);
    circle->addStretch();
    req->addLayout(circle, 2, 0, 1, 2);
    req->addWidget(ceSpellDemands, 3, 0, 1, 2);
    req->setRowStretch(3, 1);

    // Cost, support, speed with its unit, and range.
    ceSpellCost = TextEdit(this, "ceSpellCost");
    ceSpellSupport = Combo(this, "ceSpellSupport");
    ceSpellSpeed = NumberEdit(this, "ceSpellSpeed");
    ceSpellSpeed2 = Combo(this, "ceSpellSpeed2");
    ceSpellSpeed2->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    FitFixed(ceSpellSpeed2, SpellSpeedUnitNames());
    FitFixed(ceSpellSupport, SpellSupportNames());
    ceSpellRange = TextEdit(this, "ceSpellRange");
    auto* casting = new QGridLayout;
    casting->setSpacing(2);
    casting->addWidget(Label(FieldCaption<TSpell>("Cost"), ceSpellCost), 0, 0);
    casting->addWidget(ceSpellCost, 0, 1);
    casting->addWidget(Label(FieldCaption<TSpell>("Support"), ceSpellSupport), 1, 0);
    casting->addWidget(ceSpellSupport, 1, 1);
    auto* speed = new QHBoxLayout;
    speed->setSpacing(3);
    speed->addWidget(ceSpellSpeed);
    speed->addWidget(ceSpellSpeed2, 1);
    casting->addWidget(Label(FieldCaption<TSpell>("Speed"), ceSpellSpeed), 2, 0);
    casting->addLayout(speed, 2, 1);
    casting->addWidget(Label(FieldCaption<TSpell>("Range"), ceSpellRange), 3, 0);
    casting->addWidget(ceSpellRange, 3, 1);
    casting->addWidget((new TFormulaField(Document(), ceSpellRange, true))->Line(), 4, 0, 1, 2);
    casting->setColumnStretch(1, 1);

    // The region: what the spell can target, and the zone's kind and size while a zone is.
    ceSpellRegionBox = Box(this, FieldTitle<TSpell>("Region"), "ceSpellRegionBox");
    const char* targets[] = {"Автор", "Существо", "Объект", "Зона"};
    for (size_t i = 0; i < ceSpellTarget.size(); ++i) {
        ceSpellTarget[i] = new QCheckBox(QString::fromUtf8(targets[i]), ceSpellRegionBox);
        ceSpellTarget[i]->setObjectName(QStringLiteral("ceSpellTarget%1").arg(i + 1));
    }
    ceSpellArea = Combo(ceSpellRegionBox, "ceSpellArea");
    FitFixed(ceSpellArea, SpellAreaNames());
    ceSpellRadius = TextEdit(ceSpellRegionBox, "ceSpellRadius");
    lbSpellArea = Label(FieldCaption<TSpell>("Region.Area"), ceSpellArea);
    lbSpellArea->setObjectName(QStringLiteral("lbSpellArea"));
    lbSpellRadius = Label(FieldCaption<TSpell>("Region.Radius"), ceSpellRadius);
    lbSpellRadius->setObjectName(QStringLiteral("lbSpellRadius"));
    for (QWidget* widget :
         {static_cast<QWidget*>(lbSpellArea), static_cast<QWidget*>(ceSpellArea),
          static_cast<QWidget*>(lbSpellRadius), static_cast<QWidget*>(ceSpellRadius)})
        KeepSpaceWhenHidden(widget);
    auto* region = new QGridLayout(ceSpellRegionBox);
    region->setContentsMargins(6, 1, 6, 2);
    region->setSpacing(2);
    for (int i = 0; i < 4; ++i)
        region->addWidget(ceSpellTarget[size_t(i)], i / 2, i % 2);
    auto* area = new QHBoxLayout;
    area->addWidget(lbSpellArea);
    area->addWidget(ceSpellArea, 1);
    region->addLayout(area, 2, 0, 1, 2);
    auto* radius = new QHBoxLayout;
    radius->addWidget(lbSpellRadius);
    radius->addWidget(ceSpellRadius, 1);
    region->addLayout(radius, 3, 0, 1, 2);
    region->addWidget((new TFormulaField(Document(), ceSpellRadius, true))->Line(), 4, 0, 1, 2);

    // Components: words, gestures and a material item.
    // The box keeps its own title: the description captions the field "Компоненты" unframed.
    ceSpellCompBox = Box(this, QStringLiteral(" Компоненты "), "ceSpellCompBox");
    const char* components[] = {"Слова", "Жесты", "Материал"};
    for (size_t i = 0; i < ceSpellComp.size(); ++i) {
        ceSpellComp[i] = new QCheckBox(QString::fromUtf8(components[i]), ceSpellCompBox);
        ceSpellComp[i]->setObjectName(QStringLiteral("ceSpellComp%1").arg(i + 1));
    }
    ceSpellMaterial = Combo(ceSpellCompBox, "ceSpellMaterial");
    TChoiceBox::Of(ceSpellMaterial);
    KeepSpaceWhenHidden(ceSpellMaterial);
    auto* comp = new QGridLayout(ceSpellCompBox);
    comp->setContentsMargins(6, 1, 6, 2);
    comp->setSpacing(2);
    comp->addWidget(ceSpellComp[0], 0, 0);
    comp->addWidget(ceSpellComp[1], 0, 1);
    comp->addWidget(ceSpellComp[2], 1, 0, 1, 2);
    comp->addWidget(ceSpellMaterial, 2, 0, 1, 2);

    // Requirements and components on the left, casting and the region on the right: the two
    // columns are about as high, so the panel fits the kind box of the smallest window.
    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    left->addWidget(ceSpellReqBox, 1);
    left->addWidget(ceSpellCompBox);
    auto* right = new QVBoxLayout;
    right->setSpacing(2);
    right->addLayout(casting);
    right->addStretch(1);
    right->addWidget(ceSpellRegionBox);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->setSpacing(5);
    layout->addLayout(left, 10);
    layout->addLayout(right, 11);
    CompactControls(this);

    // Every control marks the set modified; the values reach the spell at the store.
    for (QLineEdit* edit : {ceSpellCircle, ceSpellCost, ceSpellSpeed, ceSpellRange, ceSpellRadius})
        connect(edit, &QLineEdit::textChanged, this, &TSpellPanel::ceWasModified);
    for (QComboBox* combo : {ceSpellSupport, ceSpellSpeed2, ceSpellArea, ceSpellMaterial})
        connect(combo, &QComboBox::currentIndexChanged, this, &TSpellPanel::ceWasModified);
    for (QCheckBox* box : ceSpellTarget)
        connect(box, &QCheckBox::clicked, this, [this] {
            UpdateVisibility();
            ceWasModified();
        });
    for (QCheckBox* box : ceSpellComp)
        connect(box, &QCheckBox::clicked, this, [this] {
            UpdateVisibility();
            ceWasModified();
        });
    connect(ceSpellSkillGroup, &QComboBox::currentIndexChanged, this, [this] {
        if (filling_) return;
        demandsEdited_ = true;
        ceSpellSkillGroupChange();
        ceWasModified();
    });
    connect(ceSpellDemands, &TStringGrid::CellEdited, this, [this] {
        if (filling_) return;
        demandsEdited_ = true;
        ceWasModified();
    });
    connect(ceSpellDemands, &TStringGrid::Touched, this, &TSpellPanel::ceWasModified);
}

const TSpell* TSpellPanel::Spell() const {
    return StillShown(Set().Spells, spell_, spellCode_);
}

void TSpellPanel::ceWasModified() {
    if (!filling_) emit Modified();
}

void TSpellPanel::UpdateVisibility() {
    bool zone = ceSpellTarget[3]->isChecked();
    for (QWidget* widget :
         {static_cast<QWidget*>(lbSpellArea), static_cast<QWidget*>(ceSpellArea),
          static_cast<QWidget*>(lbSpellRadius), static_cast<QWidget*>(ceSpellRadius)})
        widget->setVisible(zone);
    ceSpellMaterial->setVisible(ceSpellComp[2]->isChecked());
}

void TSpellPanel::ceSpellSkillGroupChange() {
    const TSpell* spell = Spell();
    QScopedValueRollback<bool> guard(filling_, true);
    // The skills of the group in list order, every skill for no group (as CodesOfGroup picks
    // them); each row's skill code rides with its name, so the store pairs values with skills.
    const int32_t group = SelectedCode(ceSpellSkillGroup, 0);
    TEntryRefill rows(ceSpellDemands->Rows());
    QVector<QString> values;
    const TSkillList& skills = Set().Skills;
    auto add = [&](const TSkill& skill) {
        rows.Add(skill.Code, skill.Name);
        values.append(QString::number(spell ? spell->DemandValue(skill.Code) : 0));
    };
    if (group >= 1 && group <= Set().SkillGroups.LastCode) {
        // The group's skills stand together in the kept choice of skills by group.
        const TKeptChoices* byGroup = TElementChoices::Of(Document()).SkillsByGroup();
        const auto [first, end] = byGroup->RowsOfKey(group);
        for (int row = first; row < end; ++row)
            if (const TAtom* skill = byGroup->ElementOfRow(row))
                add(static_cast<const TSkill&>(*skill));
    } else {
        for (const TSkill& skill : skills)
            if (group == 0 || skill.SkillGroup == group) add(skill);
    }
    // A demand on a skill of another group than the spell's (a file may hold one) is shown after
    // them, marked, so it is seen and kept when the demands are stored. Another group chosen
    // here drops the demands of the old one, as ever.
    if (spell && group != 0 && group == spell->SkillGroup) {
        for (const TSpellDemand& demand : spell->Demands) {
            const TSkill* skill = skills.FindByCode(demand.Skill);
            if (!skill || skill->SkillGroup == group) continue;
            AddOtherGroupEntry(rows, demand.Skill, skill->Name);
            values.append(QString::number(demand.Value));
        }
    }
    ceSpellDemands->SetRows(rows, std::move(values));
    ceSpellDemands->setVisible(ceSpellDemands->RowCount() > 0);
    ceSpellDemands->SetCurrentRow(0);
}

void TSpellPanel::ShowElement(const TAtom& element) {
    const auto* spell = dynamic_cast<const TSpell*>(&element);
    if (!spell) return;
    QScopedValueRollback<bool> guard(filling_, true);
    spell_ = spell;
    spellCode_ = spell->Code;
    demandsEdited_ = false;

    // Every skill group, then "(свободный выбор)" carrying 0 as the last entry.
    TElementChoices& choices = TElementChoices::Of(Document());
    ShowChoices(ceSpellSkillGroup,
                choices.Whole(rlSkillGroups, std::nullopt, QStringLiteral("(свободный выбор)")));
    SelectCode(ceSpellSkillGroup, spell->SkillGroup);
    ceSpellSkillGroupChange();

    FillFixed(ceSpellSpeed2, SpellSpeedUnitNames());
    FillFixed(ceSpellSupport, SpellSupportNames());
    FillFixed(ceSpellArea, SpellAreaNames());
    ShowChoices(ceSpellMaterial, choices.Whole(rlItems));
    SelectCode(ceSpellSpeed2, spell->SpeedUnit);
    SelectCode(ceSpellSupport, spell->Support);
    SelectCode(ceSpellArea, spell->Region.Area);
    SelectCode(ceSpellMaterial, spell->Material);

    ceSpellCircle->setText(QString::number(spell->Circle));
    ceSpellCost->setText(ToQt(spell->Cost));
    ceSpellSpeed->setText(QString::number(spell->Speed));
    ceSpellRange->setText(ToQt(spell->Range));
    ceSpellRadius->setText(ToQt(spell->Region.Radius));

    for (size_t i = 0; i < ceSpellTarget.size(); ++i)
        ceSpellTarget[i]->setChecked(spell->Region.Targets & (1u << i));
    for (size_t i = 0; i < ceSpellComp.size(); ++i)
        ceSpellComp[i]->setChecked(spell->Components & (1u << i));
    UpdateVisibility();
}

void TSpellPanel::StoreElement(TAtom& element) {
    auto* spell = dynamic_cast<TSpell*>(&element);
    // Only the spell these controls show takes their values.
    if (!spell || spell != spell_) return;

    // A value still open in the grid's cell editor is committed first.
    ceSpellDemands->CommitOpenEditor();

    // A choice that shows no entry keeps the stored value: the user has not chosen anything.
    spell->SkillGroup = SelectedCode(ceSpellSkillGroup, spell->SkillGroup);
    if (demandsEdited_) {
        spell->ClearDemands();
        for (int row = 0; row < ceSpellDemands->RowCount(); ++row) {
            const int32_t value = ceSpellDemands->RowNumber(row);
            if (value > 0) spell->AddDemand(ceSpellDemands->RowCode(row), value);
        }
    }
    StoreInt(ceSpellCircle, spell->Circle, 0);
    StoreInt(ceSpellSpeed, spell->Speed, 0);
    StoreText(ceSpellCost, spell->Cost);
    StoreText(ceSpellRange, spell->Range);
    StoreText(ceSpellRadius, spell->Region.Radius);
    spell->Support = static_cast<uint8_t>(SelectedCode(ceSpellSupport, spell->Support));
    spell->SpeedUnit = static_cast<uint8_t>(SelectedCode(ceSpellSpeed2, spell->SpeedUnit));
    spell->Region.Area = static_cast<uint8_t>(SelectedCode(ceSpellArea, spell->Region.Area));
    spell->Material = SelectedCode(ceSpellMaterial, spell->Material);
    spell->Region.Targets = Bits(spell->Region.Targets, TargetMask, ceSpellTarget);
    spell->Components = Bits(spell->Components, ComponentMask, ceSpellComp);
}
