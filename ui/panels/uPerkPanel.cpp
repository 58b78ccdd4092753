/*
 * Lets the user edit the changes of a perk and, for a perk of the prize group, its count. A row of
 * the list leads through ShowChange to the parameter controls; in the other direction KindClicked,
 * ObjectChosen and DeltaEdited copy the current change, alter it and pass it to WriteChange.
 * Changes reach the document at once through EditAtOnce, while the count waits for StoreElement.
 * The paths share filling_, which is set while the panel fills its own controls so that their
 * signals are not taken for edits by the user. List rows and change indices must stay in step, as
 * each row number serves as a change index.
 */
#include "uPerkPanel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QVBoxLayout>

#include "uElidedTips.h"
#include "uFieldCaptions.h"
#include "uPanelUtils.h"
#include "uRuleDocument.h"

namespace {

// The controls of the change editor, for the steps they make.
enum TChangeField { cfKind = 1, cfObject, cfDelta };

// QString::number supplies the minus but no plus: 5 becomes "+5", 0 stays "0" and -3 stays "-3".
QString SignedNumber(int32_t value) {
    return (value >= 1 ? QStringLiteral("+") : QString()) + QString::number(value);
}

// A hidden widget normally gives up its place in the layout; keeping it stops the other controls
// from shifting when the perk or the kind of change differs.
void KeepSpaceWhenHidden(QWidget* widget) {
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
}

}  // namespace

TPerkPanel::TPerkPanel(TRuleDocument& document, QWidget* parent)
    : TKindPanel(QStringLiteral("ceAdvBox4"), document, parent) {
    addChange_ = new QPushButton(QStringLiteral("Добавить изменение"), this);
    addChange_->setObjectName(QStringLiteral("sbAddChange"));
    deleteChange_ = new QPushButton(QStringLiteral("Удалить изменение"), this);
    deleteChange_->setObjectName(QStringLiteral("sbDeleteChange"));

    changeList_ = new QListWidget(this);
    changeList_->setObjectName(QStringLiteral("ceChangeList"));
    changeList_->setSelectionMode(QAbstractItemView::SingleSelection);
    KeepHighlight(changeList_);

    changeBox_ = new QGroupBox(FieldTitle<TPerk>("Changes"), this);
    changeBox_->setObjectName(QStringLiteral("pChange"));
    const QString kindCaptions[4] = {QStringLiteral("Характеристика"), QStringLiteral("Умение"),
                                     QStringLiteral("Свойство"), QStringLiteral("Уровень")};
    for (int i = 0; i < 4; ++i) {
        kindButtons_[i] = new QRadioButton(kindCaptions[i], changeBox_);
        kindButtons_[i]->setObjectName(QStringLiteral("rbChange%1").arg(i + 1));
        // Kinds count from 1 in the order of the captions, the same i + 1 that CheckKind compares
        // with, so the captions cannot be reordered alone.
        const auto kind = static_cast<uint8_t>(i + 1);
        // The clicked signal comes from the user's click and not from setChecked, so ticking a
        // button in CheckKind writes nothing.
        connect(kindButtons_[i], &QRadioButton::clicked, this, [this, kind] { KindClicked(kind); });
    }
    objectChoice_ = new QComboBox(changeBox_);
    objectChoice_->setObjectName(QStringLiteral("ceChangeObjSelect"));
    objectChoice_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    objectChoice_->setMinimumContentsLength(6);
    TChoiceBox::Of(objectChoice_);
    deltaLabel_ = new QLabel(FieldCaption<TPerk>("Changes.Delta"), changeBox_);
    deltaLabel_->setObjectName(QStringLiteral("lbChangeDelta"));
    delta_ = new QLineEdit(changeBox_);
    delta_->setObjectName(QStringLiteral("ceChangeDelta"));
    delta_->setValidator(new TCp1251Validator(delta_));
    FitAnyNumber(delta_);
    deltaLabel_->setBuddy(delta_);
    for (QWidget* w : {static_cast<QWidget*>(objectChoice_), static_cast<QWidget*>(deltaLabel_),
                       static_cast<QWidget*>(delta_)})
        KeepSpaceWhenHidden(w);

    // The four kinds two by two, the object below them and the delta under it: the box fits the
    // kind panel of the smallest window.
    auto* changeLayout = new QGridLayout(changeBox_);
    changeLayout->setContentsMargins(6, 2, 6, 4);
    changeLayout->setHorizontalSpacing(6);
    changeLayout->setVerticalSpacing(2);
    for (int i = 0; i < 4; ++i)
        changeLayout->addWidget(kindButtons_[i], i / 2, i % 2);
    changeLayout->addWidget(objectChoice_, 2, 0, 1, 2);
    auto* deltaRow = new QHBoxLayout;
    deltaRow->setSpacing(6);
    deltaRow->addWidget(deltaLabel_);
    deltaRow->addWidget(delta_);
    deltaRow->addStretch(1);
    changeLayout->addLayout(deltaRow, 3, 0, 1, 2);
    // The empty row 4 takes all spare height, which keeps rows 0 to 3 close together at the top.
    changeLayout->setRowStretch(4, 1);
    KeepSpaceWhenHidden(changeBox_);

    countLabel_ = new QLabel(FieldCaption<TPerk>("Count"), this);
    countLabel_->setObjectName(QStringLiteral("lbPerkCount"));
    count_ = new QLineEdit(this);
    count_->setObjectName(QStringLiteral("cePerkCount"));
    count_->setValidator(new TCp1251Validator(count_));
    FitAnyNumber(count_);
    countLabel_->setBuddy(count_);
    KeepSpaceWhenHidden(countLabel_);
    KeepSpaceWhenHidden(count_);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(addChange_);
    buttons->addWidget(deleteChange_);
    buttons->addStretch(1);
    auto* middle = new QHBoxLayout;
    middle->addWidget(changeList_, 1);
    middle->addWidget(changeBox_);
    auto* countRow = new QHBoxLayout;
    countRow->addWidget(countLabel_);
    countRow->addWidget(count_);
    countRow->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);
    layout->addLayout(buttons);
    layout->addLayout(middle, 1);
    layout->addLayout(countRow);
    CompactControls(this);

    // Qt also sends this signal when code moves the current row, so the methods that do so under
    // the guard call ShowChange themselves afterwards.
    connect(changeList_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!filling_) ShowChange(row);
    });
    connect(objectChoice_, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_) ObjectChosen();
    });
    connect(delta_, &QLineEdit::textChanged, this, [this] {
        if (!filling_) DeltaEdited();
    });
    // Unlike the change controls, the count is only reported here; its number goes into the perk
    // in StoreElement.
    connect(count_, &QLineEdit::textChanged, this, [this] {
        if (!filling_) emit Modified();
    });
    connect(addChange_, &QPushButton::clicked, this, [this] { AddClicked(); });
    connect(deleteChange_, &QPushButton::clicked, this, [this] { DeleteClicked(); });

    changeBox_->hide();
    countLabel_->hide();
    count_->hide();
}

// Names are looked up by code on each call, so a caption is as current as its last call. An
// attribute with a delta of 2 reads as its name and "+2", a property shows no delta, and a level
// change ignores Object. A code that is not found gives the same text as an unknown kind.
QString TPerkPanel::ChangeCaption(const PerkChange& change) const {
    const TRuleSet& set = Set();
    const QString unknown = QStringLiteral("(неизвестно)");
    switch (change.Kind) {
        case ckAttributeChange:
            if (const TAttribute* a = set.Attributes.FindByCode(change.Object))
                return ToQt(a->Name) + u' ' + SignedNumber(change.Delta);
            return unknown;
        case ckSkillChange:
            if (const TSkill* s = set.Skills.FindByCode(change.Object))
                return QStringLiteral("Умение \"") + ToQt(s->Name) + QStringLiteral("\" ") +
                       SignedNumber(change.Delta);
            return unknown;
        case ckPropertyChange:
            if (const TTrait* t = set.Traits.FindByCode(change.Object)) return ToQt(t->Name);
            return unknown;
        case ckLevelChange:
            return QStringLiteral("Уровень ") + SignedNumber(change.Delta);
        default:
            return unknown;
    }
}

// perk_ is a bare pointer, so the handlers come through here before they touch the perk, and each
// gives up when the result is null.
const TPerk* TPerkPanel::EditedPerk() const {
    return StillShown(Set().Perks, perk_, perkCode_);
}

// The element must be a TPerk, as the cast is not checked. The guard lasts for the whole method,
// so moving the current row does not show the change by itself and the last line has to.
void TPerkPanel::ShowElement(const TAtom& element) {
    const auto& perk = static_cast<const TPerk&>(element);
    QScopedValueRollback<bool> guard(filling_, true);
    // Both must be set before ShowChange runs, since it finds the perk through EditedPerk.
    perk_ = &perk;
    perkCode_ = perk.Code;

    const bool prize = perk.Group == pgPrize;
    countLabel_->setVisible(prize);
    count_->setVisible(prize);
    // For other groups the text is emptied, so the number of a prize shown earlier does not linger
    // in the hidden field.
    count_->setText(prize ? QString::number(perk.Count) : QString());

    changeList_->clear();
    for (const PerkChange& change : perk.Changes)
        changeList_->addItem(ChangeCaption(change));
    changeList_->setCurrentRow(perk.ChangeCount() > 0 ? 0 : -1);
    ShowChange(changeList_->currentRow());
}

// The row is read first because ShowElement rebuilds the list and goes to row 0. The parameter box
// follows only if the old row could be selected again.
void TPerkPanel::ShowAgain(const TAtom& element) {
    const int row = changeList_->currentRow();
    ShowElement(element);
    if (ReselectRow(changeList_, row, filling_)) ShowChange(row);
}

// The changes are already in the perk by now, so only the count is left to store. For a perk of
// another group the field is hidden and empty, and perk.Count stays as it is.
void TPerkPanel::StoreElement(TAtom& element) {
    auto& perk = static_cast<TPerk&>(element);
    if (perk.Group == pgPrize) StoreInt(count_, perk.Count);
}

// Row -1, an index the perk does not have or a perk that is gone hides the box. Otherwise the
// object list is filled for the kind before the code is selected, because filling it ends with
// nothing selected.
void TPerkPanel::ShowChange(int row) {
    QScopedValueRollback<bool> guard(filling_, true);
    const TPerk* perk = EditedPerk();
    if (!perk || !perk->IsChangeIndex(row)) {
        changeBox_->hide();
        return;
    }
    const PerkChange change = perk->GetChange(row);
    CheckKind(change.Kind);
    changeBox_->show();
    ShowKindControls(change.Kind);
    FillChangeObjects(change.Kind);
    SelectCode(objectChoice_, change.Object);
    delta_->setText(QString::number(change.Delta));
}

void TPerkPanel::CheckKind(uint8_t kind) {
    // Radio buttons of one parent refuse to be all cleared while exclusive; a change of an
    // unknown kind ticks none of them.
    for (int i = 0; i < 4; ++i) {
        kindButtons_[i]->setAutoExclusive(false);
        // Kind 3 ticks kindButtons_[2] alone, while kind 0 or 5 matches no button.
        kindButtons_[i]->setChecked(kind == i + 1);
        kindButtons_[i]->setAutoExclusive(true);
    }
}

// A level has no object and a property has no delta. Attributes and skills use both, and an
// unknown kind leaves both visible.
void TPerkPanel::ShowKindControls(uint8_t kind) {
    objectChoice_->setVisible(kind != ckLevelChange);
    deltaLabel_->setVisible(kind != ckPropertyChange);
    delta_->setVisible(kind != ckPropertyChange);
}

void TPerkPanel::FillChangeObjects(uint8_t kind) {
    // The guard nests: inside ShowChange it puts back true, not false, so the caller's own guard
    // holds on.
    QScopedValueRollback<bool> guard(filling_, true);
    // An item feature may grant any property, every other perk only a character's.
    const TPerk* perk = EditedPerk();
    const bool anyProperty = perk && perk->Group == pgItem;
    TElementChoices& choices = TElementChoices::Of(Document());
    TKeptChoices* objects = nullptr;  // none for a change of the level
    switch (kind) {
        case ckAttributeChange:
            objects = choices.Whole(rlAttributes);
            break;
        case ckSkillChange:
            objects = choices.Whole(rlSkills);
            break;
        case ckPropertyChange:
            objects = anyProperty ? choices.Whole(rlTraits) : choices.CharacterTraits();
            break;
        default:
            break;
    }
    ShowChoices(objectChoice_, objects);
    // The choice is left empty on purpose; the caller selects the code that belongs to the change.
    objectChoice_->setCurrentIndex(-1);
}

// The row and the perk must have been checked by the caller, as all three edit handlers do. The
// whole change is replaced, so the caller starts from a copy of the stored one and keeps the parts
// it does not edit.
void TPerkPanel::WriteChange(int row, const PerkChange& change, int field) {
    // The key is made from both the control and the row, so it tells the same control on two
    // different changes apart.
    EditAtOnce(rlPerks, perk_, perkCode_, QStringLiteral("изменение «%1»"), MergeKey(field, row),
               [&](TAtom& perk) { static_cast<TPerk&>(perk).SetChange(row, change); });
    if (QListWidgetItem* line = changeList_->item(row)) line->setText(ChangeCaption(change));
}

void TPerkPanel::KindClicked(uint8_t kind) {
    if (filling_) return;
    const int row = changeList_->currentRow();
    const TPerk* perk = EditedPerk();
    if (!perk || !perk->IsChangeIndex(row)) return;
    PerkChange change = perk->GetChange(row);
    // A click on the kind that is already set must not reset the object.
    if (change.Kind != kind) {
        change.Kind = kind;
        // The old code belongs to the list of the old kind, so the object starts again at code 1.
        // Skill 7 with a delta of 2 turned into an attribute becomes attribute 1, still with a
        // delta of 2.
        change.Object = 1;
        WriteChange(row, change, cfKind);
        // Without the guard, emptying the choice would run ObjectChosen and write over the object
        // just stored.
        QScopedValueRollback<bool> guard(filling_, true);
        FillChangeObjects(kind);
        SelectCode(objectChoice_, 1);
        ShowKindControls(kind);
    }
    emit Modified();
}

void TPerkPanel::ObjectChosen() {
    const int row = changeList_->currentRow();
    const TPerk* perk = EditedPerk();
    if (!perk || !perk->IsChangeIndex(row)) return;
    PerkChange change = perk->GetChange(row);
    // The 0 is stored when no entry is selected; Kind and Delta keep their stored values.
    change.Object = SelectedCode(objectChoice_, 0);
    WriteChange(row, change, cfObject);
    emit Modified();
}

// Runs on each change of the text, so the perk and its line in the list follow the typing without
// waiting for the field to lose focus.
void TPerkPanel::DeltaEdited() {
    const int row = changeList_->currentRow();
    const TPerk* perk = EditedPerk();
    if (!perk || !perk->IsChangeIndex(row)) return;
    PerkChange change = perk->GetChange(row);
    change.Delta = ReadInt(delta_->text());
    WriteChange(row, change, cfDelta);
    emit Modified();
}

void TPerkPanel::AddClicked() {
    const TPerk* perk = EditedPerk();
    if (!perk) return;
    // Stays negative unless the edit runs and AddChange returns an index; the list is then left
    // alone.
    int32_t index = -1;
    EditAtOnce(rlPerks, perk, perkCode_, QStringLiteral("добавление изменения в «%1»"), 0,
               [&](TAtom& edited) {
                   // A new change starts as attribute 1 with a delta of 0, ready to be altered in
                   // the box.
                   index = static_cast<TPerk&>(edited).AddChange(ckAttributeChange, 1, 0);
               });
    if (index < 0) return;
    {
        // The new line becomes current under the guard, so the change is shown once, by the
        // explicit call below.
        QScopedValueRollback<bool> guard(filling_, true);
        changeList_->addItem(ChangeCaption(perk->GetChange(index)));
        changeList_->setCurrentRow(index);
    }
    ShowChange(index);
    emit Modified();
}

void TPerkPanel::DeleteClicked() {
    const TPerk* perk = EditedPerk();
    const int row = HighlightedRow(changeList_);
    // With no line highlighted nothing is deleted and nothing changed.
    if (!perk || !perk->IsChangeIndex(row)) return;
    // The change leaves the perk before its line leaves the list, so that by the time ShowChange
    // reads a row, rows and change indices match again.
    EditAtOnce(rlPerks, perk, perkCode_, QStringLiteral("удаление изменения из «%1»"), 0,
               [&](TAtom& edited) { static_cast<TPerk&>(edited).DeleteChange(row); });
    {
        QScopedValueRollback<bool> guard(filling_, true);
        // takeItem hands the item over to the caller, which has to delete it.
        delete changeList_->takeItem(row);
        // The list goes on at its last line (none when it is empty).
        changeList_->setCurrentRow(changeList_->count() - 1);
    }
    // After the last change is deleted the current row is -1, and this call hides the box.
    ShowChange(changeList_->currentRow());
    emit Modified();
}
