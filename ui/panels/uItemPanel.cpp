/*
 * Shows the perk, price and weight of a piece of gear in three controls and reads them back.
 * TGearPanel owns the controls and works on plain numbers, while TItemPanel only picks those
 * numbers out of a TItem. Filling runs under filling_, which keeps Modified for changes the user
 * makes.
 */
#include "uItemPanel.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScopedValueRollback>

#include "uElidedTips.h"
#include "uFieldCaptions.h"
#include "uItemType.h"
#include "uPanelUtils.h"
#include "uPerkType.h"

namespace {

// A number field: its own text is kept to Windows-1251 like every other edit.
QLineEdit* NumberEdit(QWidget* parent, const QString& name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setValidator(new TCp1251Validator(edit));
    FitAnyNumber(edit);
    return edit;
}

}  // namespace

TGearPanel::TGearPanel(const QString& boxName, const QString& prefix, TRuleDocument& document,
                       QWidget* parent, bool formLayout)
    : TKindPanel(boxName, document, parent) {
    perk_ = new QComboBox(this);
    perk_->setObjectName(prefix + QStringLiteral("Perk"));
    // The width comes from 12 characters and not from the longest entry, so a long perk name
    // cannot widen the panel.
    perk_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    perk_->setMinimumContentsLength(12);
    perk_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    TChoiceBox::Of(perk_);
    price_ = NumberEdit(this, prefix + QStringLiteral("Price"));
    weight_ = NumberEdit(this, prefix + QStringLiteral("Weight"));

    // Without the form layout the controls are still children of the box but sit in no layout.
    if (formLayout) {
        auto* layout = new QFormLayout(this);
        layout->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
        layout->setLabelAlignment(Qt::AlignLeft);
        // Items, armour and weapons caption these fields alike.
        layout->addRow(FieldCaption<TItem>("Perk"), perk_);
        layout->addRow(FieldCaption<TItem>("Price"), price_);
        layout->addRow(FieldCaption<TItem>("Weight"), weight_);
    }

    connect(perk_, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_) emit Modified();
    });
    for (QLineEdit* edit : {price_, weight_})
        connect(edit, &QLineEdit::textChanged, this, [this] {
            if (!filling_) emit Modified();
        });
}

void TGearPanel::ShowGear(int32_t perk, int32_t price, int32_t weight) {
    QScopedValueRollback<bool> guard(filling_, true);
    // The entries must be in place before SelectCode looks the code up among them.
    ShowPerkChoice(perk_, Document(), pgItem, perk);
    SelectCode(perk_, perk);
    price_->setText(QString::number(price));
    weight_->setText(QString::number(weight));
}

void TGearPanel::StoreGear(int32_t& perk, int32_t& price, int32_t& weight) const {
    // The old code is its own fallback, so with nothing selected it is written back unchanged.
    perk = SelectedCode(perk_, perk);
    StoreInt(price_, price, 0);
    StoreInt(weight_, weight, 0);
}

TItemPanel::TItemPanel(TRuleDocument& document, QWidget* parent)
    : TGearPanel(QStringLiteral("ceAdvBox10"), QStringLiteral("ceItem"), document, parent) {}

void TItemPanel::ShowElement(const TAtom& element) {
    // The cast is unchecked: the element passed in must be a TItem.
    const auto& item = static_cast<const TItem&>(element);
    ShowGear(item.Perk, item.Price, item.Weight);
}

void TItemPanel::StoreElement(TAtom& element) {
    auto& item = static_cast<TItem&>(element);
    StoreGear(item.Perk, item.Price, item.Weight);
}
