/*
 * Shows one weapon and lets the user edit it, its attacks included, with a list choosing which
 * attack the parameter box displays. Perk, price and weight wait in their controls until
 * StoreElement is called, while a change to an attack control goes at once through StoreAttack
 * into the document. ShowElement sets weapon_ and weaponCode_, fills the list and calls
 * ceAttackListClick to load the box; later handlers fetch the weapon again through Weapon(). While
 * the program fills controls, filling_ is raised so that their change signals are not taken for
 * the user's edits. A row of the list has to equal the attack's index in the weapon.
 */
#include "uWeaponPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStringList>
#include <QVBoxLayout>
#include <limits>

#include "uElidedTips.h"
#include "uFieldCaptions.h"
#include "uPanelUtils.h"
#include "uRuleDocument.h"

namespace {

QLineEdit* NumberEdit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    FitAnyNumber(edit);
    return edit;
}

// The label is made without a parent; it gets one from the layout that takes it in.
QLabel* Label(const QString& text, QWidget* buddy) {
    auto* label = new QLabel(text);
    label->setBuddy(buddy);
    return label;
}

}  // namespace

// An attack's own name wins. Otherwise the caption is put together from the kind, the skill and
// the grip, as in "kind / skill (дв. хват)" when Hold is 1. A kind beyond the list of names is
// left out rather than read past its end, as is a skill the set does not have, and the fallback
// text appears only when no part gave any text.
QString AttackCaption(const TRuleSet& set, const TWeaponAttack& attack) {
    if (!attack.Name.empty()) return ToQt(attack.Name);
    std::string caption;
    if (attack.Kind < AttackKindNames().size()) caption = AttackKindNames()[attack.Kind];
    if (const TSkill* skill = set.Skills.FindByCode(attack.Skill))
        caption += " / " + skill->Name.Str();
    if (attack.Hold == 1) caption += W(" (дв. хват)");
    if (caption.empty()) caption = W("(неизвестно)");
    return ToQt(caption);
}

TWeaponPanel::TWeaponPanel(TRuleDocument& document, QWidget* parent)
    : TGearPanel(QStringLiteral("ceAdvBox8"), QStringLiteral("ceWeapon"), document, parent, false) {
    // These three controls come from the base class; the panel only places them in its own layout.
    QComboBox* ceWeaponPerk = GearPerk();
    QLineEdit* ceWeaponPrice = GearPrice();
    QLineEdit* ceWeaponWeight = GearWeight();

    ceAttackList = new QListWidget(this);
    ceAttackList->setObjectName(QStringLiteral("ceAttackList"));
    ceAttackList->setMaximumWidth(ceAttackList->fontMetrics().averageCharWidth() * 17);
    // The box edits the current attack, so the list keeps that line highlighted to show which one
    // it is.
    KeepHighlight(ceAttackList);
    sbAddAttack = new QPushButton(tr("Добавить атаку"), this);
    sbAddAttack->setObjectName(QStringLiteral("sbAddAttack"));
    sbDeleteAttack = new QPushButton(tr("Удалить атаку"), this);
    sbDeleteAttack->setObjectName(QStringLiteral("sbDeleteAttack"));

    ceAttackBox = new QGroupBox(FieldTitle<TWeapon>("Attacks"), this);
    ceAttackBox->setObjectName(QStringLiteral("ceAttackBox"));
    ceAttackName = new QLineEdit(ceAttackBox);
    ceAttackName->setObjectName(QStringLiteral("ceAttackName"));
    ceAttackName->setValidator(new TCp1251Validator(ceAttackName));
    ceAttackKind = new QComboBox(ceAttackBox);
    ceAttackKind->setObjectName(QStringLiteral("ceAttackKind"));
    ceAttackHold = new QCheckBox(FieldCaption<TWeapon>("Attacks.Hold"), ceAttackBox);
    ceAttackHold->setObjectName(QStringLiteral("ceAttackHold"));
    ceAttackSkill = new QComboBox(ceAttackBox);
    ceAttackSkill->setObjectName(QStringLiteral("ceAttackSkill"));
    ceAttackCritTable = new QComboBox(ceAttackBox);
    ceAttackCritTable->setObjectName(QStringLiteral("ceAttackCritTable"));
    ceAttackCritBonus = NumberEdit(ceAttackBox, "ceAttackCritBonus");
    ceAttackMinStrength = NumberEdit(ceAttackBox, "ceAttackMinStrength");
    ceAttackBonus = NumberEdit(ceAttackBox, "ceAttackBonus");
    ceAttackAP = NumberEdit(ceAttackBox, "ceAttackAP");
    ceAttackReloadAP = NumberEdit(ceAttackBox, "ceAttackReloadAP");
    ceAttackRange = NumberEdit(ceAttackBox, "ceAttackRange");
    ceAttackDmgCount = NumberEdit(ceAttackBox, "ceAttackDmgCount");
    ceAttackDmgDice = NumberEdit(ceAttackBox, "ceAttackDmgDice");
    ceAttackDmgBonus = NumberEdit(ceAttackBox, "ceAttackDmgBonus");
    for (QComboBox* combo : {ceAttackKind, ceAttackSkill, ceAttackCritTable})
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    TChoiceBox::Of(ceAttackSkill);
    TChoiceBox::Of(ceAttackCritTable);
    QStringList kinds;
    for (const std::string& kind : AttackKindNames())
        kinds << ToQt(kind);
    FitChoices(ceAttackKind, kinds);

    // Weapon fields across the top.
    auto* top = new QGridLayout;
    top->addWidget(Label(FieldCaption<TWeapon>("Perk"), ceWeaponPerk), 0, 0);
    top->addWidget(ceWeaponPerk, 0, 1, 1, 4);
    top->addWidget(Label(FieldCaption<TWeapon>("Price"), ceWeaponPrice), 1, 0);
    top->addWidget(ceWeaponPrice, 1, 1);
    top->addItem(new QSpacerItem(12, 0), 1, 2);
    top->addWidget(Label(FieldCaption<TWeapon>("Weight"), ceWeaponWeight), 1, 3);
    top->addWidget(ceWeaponWeight, 1, 4);
    top->setColumnStretch(2, 1);
    top->setVerticalSpacing(2);

    // The attack parameters: the damage reads "Ущерб" count "к" dice with "+" bonus beneath, the
    // action points "ПД" attack "/" reload.
    auto* params = new QGridLayout(ceAttackBox);
    params->setContentsMargins(6, 1, 6, 2);
    params->setHorizontalSpacing(4);
    params->setVerticalSpacing(1);
    params->addWidget(Label(FieldCaption<TWeapon>("Attacks.Name"), ceAttackName), 0, 0);
    params->addWidget(ceAttackName, 0, 1, 1, 3);
    params->addWidget(Label(FieldCaption<TWeapon>("Attacks.Kind"), ceAttackKind), 1, 0);
    auto* kindRow = new QHBoxLayout;
    kindRow->addWidget(ceAttackKind, 1);
    kindRow->addSpacing(6);
    kindRow->addWidget(ceAttackHold);
    params->addLayout(kindRow, 1, 1, 1, 3);
    params->addWidget(Label(FieldCaption<TWeapon>("Attacks.Skill"), ceAttackSkill), 2, 0);
    params->addWidget(ceAttackSkill, 2, 1, 1, 3);
    params->addWidget(Label(FieldCaption<TWeapon>("Attacks.CritTable"), ceAttackCritTable), 3, 0);
    params->addWidget(ceAttackCritTable, 3, 1, 1, 3);
    // One number a row: each is as wide as the longest 32-bit number, and the damage bonus goes
    // under its dice, so that the box stays narrow enough to leave the tree its room.
    const std::pair<const char*, QLineEdit*> numbers[] = {
        {"Attacks.MinStrength", ceAttackMinStrength},
        {"Attacks.Bonus", ceAttackBonus},
        {"Attacks.Range", ceAttackRange},
        {"Attacks.CritBonus", ceAttackCritBonus}};
    // Rows 0 to 3 are taken by name, kind, skill and critical table. The four numbers fill rows 4
    // to 7, the action points row 8, the damage row 9 and its bonus row 10, which leaves row at 11
    // for the stretch that takes up spare height. A label is added before row++ moves on, so that
    // it shares the row of its field.
    int row = 4;
    for (const auto& [key, edit] : numbers) {
        params->addWidget(Label(FieldCaption<TWeapon>(key), edit), row, 0);
        params->addWidget(edit, row++, 1, 1, 3, Qt::AlignLeft);
    }
    auto* points = new QHBoxLayout;
    points->setSpacing(3);
    points->addWidget(ceAttackAP);
    points->addWidget(new QLabel(FieldCaption<TWeapon>("Attacks.ReloadAP")));
    points->addWidget(ceAttackReloadAP);
    points->addStretch();
    params->addWidget(Label(FieldCaption<TWeapon>("Attacks.AP"), ceAttackAP), row, 0);
    params->addLayout(points, row++, 1, 1, 3);
    auto* damage = new QHBoxLayout;
    damage->setSpacing(3);
    damage->addWidget(ceAttackDmgCount);
    damage->addWidget(new QLabel(FieldCaption<TWeapon>("Attacks.DmgDice")));
    damage->addWidget(ceAttackDmgDice);
    damage->addStretch();
    params->addWidget(Label(FieldCaption<TWeapon>("Attacks.DmgCount"), ceAttackDmgCount), row, 0);
    params->addLayout(damage, row++, 1, 1, 3);
    auto* bonus = new QHBoxLayout;
    bonus->setSpacing(3);
    bonus->addWidget(new QLabel(FieldCaption<TWeapon>("Attacks.DmgBonus")));
    bonus->addWidget(ceAttackDmgBonus);
    bonus->addStretch();
    params->addLayout(bonus, row++, 1, 1, 3);
    params->setColumnStretch(1, 1);
    params->setRowStretch(row, 1);

    auto* attacks = new QVBoxLayout;
    attacks->setSpacing(3);
    attacks->addWidget(ceAttackList, 1);
    attacks->addWidget(sbAddAttack);
    attacks->addWidget(sbDeleteAttack);
    auto* bottom = new QHBoxLayout;
    bottom->addLayout(attacks);
    bottom->addWidget(ceAttackBox, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);
    layout->addLayout(top);
    layout->addLayout(bottom, 1);
    // The list keeps its place while the parameter box is hidden (a weapon without attacks).
    QSizePolicy boxPolicy = ceAttackBox->sizePolicy();
    boxPolicy.setRetainSizeWhenHidden(true);
    ceAttackBox->setSizePolicy(boxPolicy);
    ceAttackBox->hide();
    CompactControls(this);

    // Weapon fields mark the set modified; they reach the weapon at the store.

    connect(ceAttackList, &QListWidget::currentRowChanged, this, [this] {
        // Filling the list also changes its current row; the code that does so calls
        // ceAttackListClick itself once the list is ready.
        if (!filling_) ceAttackListClick();
    });
    connect(sbAddAttack, &QPushButton::clicked, this, &TWeaponPanel::sbAddAttackClick);
    connect(sbDeleteAttack, &QPushButton::clicked, this, &TWeaponPanel::sbDeleteAttackClick);

    // Every attack control writes its own field into the selected attack at once; each control
    // is a field of its own for the steps it makes.
    int field = 0;
    // Numbers are handed out in the order of the connections: the name gets 1, the grip 2, the
    // numeric fields 3 to 11, the three choice boxes after the name and grip 12 to 14. Each
    // handler keeps its number by value, because the local counter is gone when the signal
    // arrives.
    connect(ceAttackName, &QLineEdit::textChanged, this, [this, f = ++field](const QString& text) {
        StoreAttack(f, [&](TWeaponAttack& a) { a.SetName(FromQt(text)); });
    });
    // clicked is raised by the user and not by setChecked, so loading an attack does not come
    // through here.
    connect(ceAttackHold, &QCheckBox::clicked, this, [this, f = ++field](bool checked) {
        StoreAttack(f, [&](TWeaponAttack& a) { a.Hold = checked ? 1 : 0; });
    });
    // Connects one number field to one member of the attack. The counter is captured by reference
    // here, so that each call moves it on, but the inner handler keeps a copy of the result.
    const auto number = [this, &field](QLineEdit* edit, int32_t TWeaponAttack::*member,
                                       int32_t bound) {
        connect(edit, &QLineEdit::textChanged, this,
                [this, member, bound, f = ++field](const QString& text) {
                    StoreAttack(f, [&](TWeaponAttack& a) { a.*member = ReadInt(text, bound); });
                });
    };
    // No int32_t lies below this bound, so it leaves the three bonuses free to be negative, while
    // the other fields pass 0 or 1.
    constexpr int32_t anySign = std::numeric_limits<int32_t>::min();
    number(ceAttackMinStrength, &TWeaponAttack::MinStrength, 1);
    number(ceAttackBonus, &TWeaponAttack::Bonus, anySign);
    number(ceAttackCritBonus, &TWeaponAttack::CritBonus, anySign);
    number(ceAttackAP, &TWeaponAttack::AP, 1);
    number(ceAttackReloadAP, &TWeaponAttack::ReloadAP, 0);
    number(ceAttackRange, &TWeaponAttack::Range, 1);
    number(ceAttackDmgCount, &TWeaponAttack::DmgCount, 0);
    number(ceAttackDmgDice, &TWeaponAttack::DmgDice, 0);
    number(ceAttackDmgBonus, &TWeaponAttack::DmgBonus, anySign);
    // A choice box shows no entry for a value it cannot offer; such a value stays in the attack
    // until the user picks an entry, so only a real choice is written.
    connect(ceAttackKind, &QComboBox::currentIndexChanged, this, [this, f = ++field](int index) {
        if (index < 0) return;
        // The code of a kind is its index in AttackKindNames(), as FillChoices lists it, narrowed
        // here to a byte.
        auto kind = static_cast<uint8_t>(SelectedCode(ceAttackKind, 0));
        StoreAttack(f, [&](TWeaponAttack& a) { a.Kind = kind; });
    });
    connect(ceAttackSkill, &QComboBox::currentIndexChanged, this, [this, f = ++field](int index) {
        if (index < 0) return;
        int32_t code = SelectedCode(ceAttackSkill, 0);
        StoreAttack(f, [&](TWeaponAttack& a) { a.Skill = code; });
    });
    connect(ceAttackCritTable, &QComboBox::currentIndexChanged, this,
            [this, f = ++field](int index) {
                if (index < 0) return;
                int32_t code = SelectedCode(ceAttackCritTable, 0);
                StoreAttack(f, [&](TWeaponAttack& a) { a.CritTable = code; });
            });
}

// Looks the shown weapon up in the current set by both pointer and code. The result may be null,
// and the handlers that use it return without a change in that case, so a new handler should go
// through here rather than use weapon_ directly.
const TWeapon* TWeaponPanel::Weapon() const {
    return StillShown(Set().Weapons, weapon_, weaponCode_);
}

// Call it with filling_ raised, as ShowElement does: refilling a box can change its current index,
// and by then weapon_ already names the new weapon while the list still has the former one's rows.
// Unguarded, such a signal could write a choice into the wrong attack.
void TWeaponPanel::FillChoices() {
    TStringList kinds;
    for (size_t k = 0; k < AttackKindNames().size(); ++k)
        kinds.Add(AttackKindNames()[k], int32_t(k));
    FillCombo(ceAttackKind, kinds);

    // The skills ordered by skill group (1 up to the groups' LastCode), each group in list order,
    // as FillByGroupOrder lists them; the critical tables after "(отсутствует)". Both are kept
    // choices: a show walks neither list.
    TElementChoices& choices = TElementChoices::Of(Document());
    ShowChoices(ceAttackSkill, choices.SkillsByGroup());
    ShowChoices(ceAttackCritTable, choices.Whole(rlCritTables, QStringLiteral("(отсутствует)")));
}

// An element that is not a weapon leaves the panel as it was. The weapon and its code are set
// before anything is loaded, since ceAttackListClick finds the weapon through them.
void TWeaponPanel::ShowElement(const TAtom& element) {
    const auto* weapon = dynamic_cast<const TWeapon*>(&element);
    if (!weapon) return;
    QScopedValueRollback<bool> guard(filling_, true);
    weapon_ = weapon;
    weaponCode_ = weapon->Code;

    FillChoices();
    ShowGear(weapon->Perk, weapon->Price, weapon->Weight);

    ceAttackList->clear();
    for (const TWeaponAttack& attack : weapon->Attacks)
        ceAttackList->addItem(AttackCaption(Set(), attack));
    // Without attacks there is nothing to load, so the box keeps its old contents but is hidden;
    // the guard still restores filling_ on this way out.
    if (weapon->AttackCount() == 0) {
        ceAttackBox->hide();
        return;
    }
    ceAttackList->setCurrentRow(0);
    // The row change above was silenced by filling_, so the box is loaded by hand, and before it
    // is shown.
    ceAttackListClick();
    ceAttackBox->show();
}

void TWeaponPanel::ShowAgain(const TAtom& element) {
    // Must be read before ShowElement, which clears the list and starts again at row 0. If row 2
    // was current and the weapon now has two attacks, ReselectRow refuses it and the first attack
    // stays shown.
    const int row = ceAttackList->currentRow();
    ShowElement(element);
    if (ReselectRow(ceAttackList, row, filling_)) ceAttackListClick();
}

void TWeaponPanel::StoreElement(TAtom& element) {
    auto* weapon = dynamic_cast<TWeapon*>(&element);
    // Only the weapon these controls show takes their values.
    if (!weapon || weapon != weapon_) return;
    // The attacks are not stored here, since their controls have already written them through
    // StoreAttack.
    StoreGear(weapon->Perk, weapon->Price, weapon->Weight);
}

// Loads the current attack into the box. It is called both for the user's choice of a line and
// directly after the program has changed the list. With no weapon or no valid row the controls
// keep what they show.
void TWeaponPanel::ceAttackListClick() {
    const TWeapon* weapon = Weapon();
    int index = ceAttackList->currentRow();
    if (!weapon || !weapon->IsAttackIndex(index)) return;
    // setText and the choice boxes raise the same signals as typing and picking do. Without the
    // guard, loading the first field would already send an edit back to the document.
    QScopedValueRollback<bool> guard(filling_, true);
    const TWeaponAttack attack = weapon->GetAttack(index);
    ceAttackName->setText(ToQt(attack.Name));
    SelectCode(ceAttackKind, attack.Kind);
    SelectCode(ceAttackSkill, attack.Skill);
    SelectCode(ceAttackCritTable, attack.CritTable);
    // Only the value 1 ticks the box; another value shows as unticked and stays in the attack
    // until the user clicks.
    ceAttackHold->setChecked(attack.Hold == 1);
    ceAttackMinStrength->setText(QString::number(attack.MinStrength));
    ceAttackBonus->setText(QString::number(attack.Bonus));
    ceAttackCritBonus->setText(QString::number(attack.CritBonus));
    ceAttackAP->setText(QString::number(attack.AP));
    ceAttackReloadAP->setText(QString::number(attack.ReloadAP));
    ceAttackRange->setText(QString::number(attack.Range));
    ceAttackDmgCount->setText(QString::number(attack.DmgCount));
    ceAttackDmgDice->setText(QString::number(attack.DmgDice));
    ceAttackDmgBonus->setText(QString::number(attack.DmgBonus));
    // The line's caption is renewed too, as it depends on the name, kind, skill and grip.
    ceAttackList->item(index)->setText(AttackCaption(Set(), attack));
}

// The common path of the attack controls: it takes a copy of the current attack, lets the caller
// change one field of it, and hands the whole attack back through EditAtOnce. The weapon got from
// Weapon() is const, so it is not written directly. During loading the call ends at once.
void TWeaponPanel::StoreAttack(int field, const std::function<void(TWeaponAttack&)>& change) {
    if (filling_) return;
    const TWeapon* weapon = Weapon();
    int index = ceAttackList->currentRow();
    if (!weapon || !weapon->IsAttackIndex(index)) return;
    TWeaponAttack attack = weapon->GetAttack(index);
    change(attack);
    // The merge key is made of the control's number and the attack's row, so the same field of two
    // attacks is told apart; adding and deleting pass 0 instead. The function given here refers to
    // local variables, so it has to run before this call returns.
    EditAtOnce(rlWeapons, weapon, weaponCode_, QStringLiteral("изменение «%1»"),
               MergeKey(field, index),
               [&](TAtom& edited) { static_cast<TWeapon&>(edited).SetAttack(index, attack); });
    ceAttackList->item(index)->setText(AttackCaption(Set(), attack));
    emit Modified();
}

void TWeaponPanel::sbAddAttackClick() {
    const TWeapon* weapon = Weapon();
    if (!weapon) return;
    // Stays -1 unless the edit runs and AddAttack returns an index; then neither the list nor the
    // box is touched and Modified is not raised.
    int index = -1;
    EditAtOnce(rlWeapons, weapon, weaponCode_, QStringLiteral("добавление атаки в «%1»"), 0,
               [&](TAtom& edited) { index = static_cast<TWeapon&>(edited).AddAttack(); });
    if (index < 0) return;
    {
        QScopedValueRollback<bool> guard(filling_, true);
        // The line goes to the end of the list and is then chosen by the attack's index, which
        // agrees only because a new attack comes last in the weapon.
        ceAttackList->addItem(AttackCaption(Set(), weapon->GetAttack(index)));
        ceAttackList->setCurrentRow(index);
    }
    // The box may have been hidden for a weapon without attacks. Since the row change was
    // silenced, the new attack is loaded by the call that follows.
    ceAttackBox->show();
    ceAttackListClick();
    emit Modified();
}

void TWeaponPanel::sbDeleteAttackClick() {
    const TWeapon* weapon = Weapon();
    int index = HighlightedRow(ceAttackList);
    // No line highlighted: nothing is deleted and nothing changed.
    if (!weapon || !weapon->IsAttackIndex(index)) return;
    // The attack leaves the weapon first and its line leaves the list afterwards, both by the same
    // index, so rows and attacks match again before ceAttackListClick reads them.
    EditAtOnce(rlWeapons, weapon, weaponCode_, QStringLiteral("удаление атаки из «%1»"), 0,
               [&](TAtom& edited) { static_cast<TWeapon&>(edited).DeleteAttack(index); });
    {
        QScopedValueRollback<bool> guard(filling_, true);
        // takeItem hands the item over to the caller, so it has to be deleted here. It can also
        // move the current row, which the guard keeps from loading an attack halfway through.
        delete ceAttackList->takeItem(index);
        // The list goes on at its last line.
        ceAttackList->setCurrentRow(ceAttackList->count() - 1);
    }
    if (ceAttackList->count() == 0) ceAttackBox->hide();
    ceAttackListClick();
    emit Modified();
}
