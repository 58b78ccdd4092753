/*
 * Ties a grid of twenty rows to the check boxes of its current row and sends each change straight
 * into the rule set. ShowElement remembers the table by address, code and kind; from then on
 * HitTable and FaultTable hand it out again only while the set still holds it, and the handlers
 * ask them first. Moving to a row runs ceCritEventsClick, which loads the boxes while filling_ is
 * set; a click on a box runs StoreCritRow, which copies the row, changes it, writes it through
 * EditAtOnce and then has RefreshRow describe it anew.
 */
#include "uCritTabPanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScopedValueRollback>
#include <QTableWidget>
#include <QVBoxLayout>

#include "uFieldCaptions.h"
#include "uPanelUtils.h"
#include "uRuleDocument.h"

namespace {

// The bits the check boxes of each kind of table stand for; other bits of a loaded row are kept.
constexpr unsigned HitFlagMask = (1u << 10) - 1;
// Seven bits make 0x7F, so of the uint8_t that StoreCritRow builds for a fault row just bit 7 is
// carried over from the loaded row.
constexpr unsigned FaultFlagMask = (1u << 7) - 1;

// Row numbers right-aligned by leading blanks: "    1" .. "    9", "  10" .. "  20".
QString RowNumber(int row) {
    QString number = QString::number(row);
    return QString(row < 10 ? 4 : 2, QLatin1Char(' ')) + number;
}

// The name of the attribute a hit row takes a point from, or nothing.
std::string LostAttrName(const TRuleSet& set, const TCritHitEvent& event) {
    // An empty string comes back in three cases: the flag is off, the code is 0, or the set has no
    // attribute of that code.
    if (!(event.Flags & chLoseAttr) || event.Attr == 0) return {};
    const TAttribute* attr = set.Attributes.FindByCode(event.Attr);
    return attr ? attr->Name.Str() : std::string();
}

// A hidden widget normally gives up its place in the layout. Keeping it stops the box from
// changing height as ShowAttrChoice hides and shows the attribute choice from row to row.
void KeepSpaceWhenHidden(QWidget* widget) {
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
}

}  // namespace

TCritTabPanel::TCritTabPanel(TRuleDocument& document, QWidget* parent)
    : TKindPanel(QStringLiteral("ceAdvBox3"), document, parent) {
    ceCritEvents = new QTableWidget(CritRowCount, 2, this);
    ceCritEvents->setObjectName(QStringLiteral("ceCritEvents"));
    ceCritEvents->setHorizontalHeaderLabels({QString(), FieldCaption<TCritTable>("Events")});
    ceCritEvents->horizontalHeader()->hide();
    ceCritEvents->verticalHeader()->hide();
    ceCritEvents->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ceCritEvents->verticalHeader()->setMinimumSectionSize(1);
    ceCritEvents->verticalHeader()->setDefaultSectionSize(GridRowHeight(ceCritEvents));
    ceCritEvents->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Fixed);
    ceCritEvents->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    ceCritEvents->setColumnWidth(
        0, ceCritEvents->fontMetrics().horizontalAdvance(QStringLiteral("  20")) + 12);
    ceCritEvents->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ceCritEvents->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ceCritEvents->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ceCritEvents->setSelectionBehavior(QAbstractItemView::SelectRows);
    ceCritEvents->setSelectionMode(QAbstractItemView::SingleSelection);
    KeepHighlight(ceCritEvents);
    ceCritEvents->setWordWrap(false);
    for (int row = 0; row < CritRowCount; ++row) {
        auto* number = new QTableWidgetItem(RowNumber(row + 1));
        number->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        number->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        ceCritEvents->setItem(row, 0, number);
        // RefreshRow writes through item(row, 1) without testing it, so each row must get its item
        // here.
        auto* description = new QTableWidgetItem;
        description->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        ceCritEvents->setItem(row, 1, description);
    }
    // This comes before the connections below are made, so no handler runs while table_ is still
    // null.
    ceCritEvents->setCurrentCell(0, 1);

    // Flags of a critical-hit row: two columns of nine, then the loss of an attribute and its
    // choice below.
    pCritHit = new QGroupBox(this);
    pCritHit->setObjectName(QStringLiteral("pCritHit"));
    auto* hit = new QGridLayout(pCritHit);
    hit->setContentsMargins(6, 2, 6, 2);
    hit->setVerticalSpacing(0);
    for (size_t i = 0; i < ceCh.size(); ++i) {
        // Box i stands for bit 1u << i, and its caption is taken by the same index, so the order
        // of the captions has to follow the order of the bits. Object names count from 1: ceCh[9]
        // is "ceCh10".
        ceCh[i] = new QCheckBox(ToQt(CritHitFlagCaptions()[i]), pCritHit);
        ceCh[i]->setObjectName(QStringLiteral("ceCh%1").arg(i + 1));
    }
    for (int i = 0; i < 5; ++i)
        hit->addWidget(ceCh[size_t(i)], i, 0);
    // The second column starts again at grid row 0: box 5 lands beside box 0, and box 8 beside box
    // 3.
    for (int i = 5; i < 9; ++i)
        hit->addWidget(ceCh[size_t(i)], i - 5, 1);
    // This box shows and hides the attribute choice, while StoreCritRow decides by chLoseAttr
    // whether an attribute is stored. Bit 9 and chLoseAttr therefore have to stay the same flag.
    hit->addWidget(ceCh[9], 5, 0, 1, 2);
    lbCritAttr = new QLabel(FieldCaption<TCritTable>("Events.Attr"), pCritHit);
    lbCritAttr->setObjectName(QStringLiteral("lbCritAttr"));
    ceCritAttr = new QComboBox(pCritHit);
    ceCritAttr->setObjectName(QStringLiteral("ceCritAttr"));
    ceCritAttr->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    TChoiceBox::Of(ceCritAttr);
    lbCritAttr->setBuddy(ceCritAttr);
    KeepSpaceWhenHidden(lbCritAttr);
    KeepSpaceWhenHidden(ceCritAttr);
    auto* attr = new QHBoxLayout;
    attr->addSpacing(20);
    attr->addWidget(lbCritAttr);
    attr->addWidget(ceCritAttr, 1);
    hit->addLayout(attr, 6, 0, 1, 2);
    hit->setColumnStretch(1, 1);

    // Flags of a critical-fault row: falls and weapons, lost turns and harm, then another roll.
    pCritFault = new QGroupBox(this);
    pCritFault->setObjectName(QStringLiteral("pCritFault"));
    auto* fault = new QGridLayout(pCritFault);
    fault->setContentsMargins(6, 2, 6, 2);
    fault->setVerticalSpacing(0);
    for (size_t i = 0; i < ceCf.size(); ++i) {
        ceCf[i] = new QCheckBox(ToQt(CritFaultFlagCaptions()[i]), pCritFault);
        ceCf[i]->setObjectName(QStringLiteral("ceCf%1").arg(i + 1));
    }
    for (int i = 0; i < 3; ++i)
        fault->addWidget(ceCf[size_t(i)], i, 0);
    for (int i = 3; i < 6; ++i)
        fault->addWidget(ceCf[size_t(i)], i - 3, 1);
    fault->addWidget(ceCf[6], 3, 0, 1, 2);
    fault->setColumnStretch(1, 1);
    pCritFault->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(3);
    layout->addWidget(ceCritEvents, 1);
    layout->addWidget(pCritHit);
    layout->addWidget(pCritFault);
    ceCritEvents->setMinimumHeight(GridLeastHeight(ceCritEvents));
    CompactControls(this);

    // ShowElement and ShowAgain move the current cell themselves under filling_ and load the row
    // afterwards, so the signal is ignored then.
    connect(ceCritEvents, &QTableWidget::currentCellChanged, this, [this] {
        if (!filling_) ceCritEventsClick();
    });
    // The signal is clicked rather than toggled because setChecked emits no clicked: loading a row
    // into the boxes does not store it back.
    for (QCheckBox* box : ceCh)
        connect(box, &QCheckBox::clicked, this, &TCritTabPanel::StoreCritRow);
    for (QCheckBox* box : ceCf)
        connect(box, &QCheckBox::clicked, this, &TCritTabPanel::StoreCritRow);
    connect(ceCh[9], &QCheckBox::clicked, this, [this](bool checked) { ShowAttrChoice(checked); });
    // Unlike clicked, this signal also comes when code changes the entry; StoreCritRow then
    // returns because filling_ is set. An index of -1 means the choice shows nothing, which is no
    // value to store.
    connect(ceCritAttr, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) StoreCritRow();
    });
}

// Null for a fault table too, so callers can try this first and FaultTable second.
const TCritTable* TCritTabPanel::HitTable() const {
    if (fault_) return nullptr;
    return StillShown(Set().CritTables, table_, tableCode_);
}

// The set holds its one fault table as a member, not in a list, so comparing addresses is enough
// to tell whether the shown one is still current.
const TCritFaultTable* TCritTabPanel::FaultTable() const {
    if (!fault_ || !table_) return nullptr;
    const TCritFaultTable* current = &Set().CritFaultTable;
    return current == table_ ? current : nullptr;
}

int TCritTabPanel::CurrentRow() const {
    int row = ceCritEvents->currentRow();
    return row >= 0 && row < CritRowCount ? row : 0;
}

void TCritTabPanel::ShowAttrChoice(bool visible) {
    lbCritAttr->setVisible(visible);
    ceCritAttr->setVisible(visible);
}

void TCritTabPanel::ShowElement(const TAtom& element) {
    const auto* hit = dynamic_cast<const TCritTable*>(&element);
    const auto* faultTable = dynamic_cast<const TCritFaultTable*>(&element);
    // An element of another type leaves the panel as it was, with its former table.
    if (!hit && !faultTable) return;
    QScopedValueRollback<bool> guard(filling_, true);
    table_ = &element;
    tableCode_ = element.Code;
    fault_ = faultTable != nullptr;

    // The choice needs its entries before ceCritEventsClick selects the row's attribute in it.
    if (hit) ShowChoices(ceCritAttr, TElementChoices::Of(Document()).AttributesOfGroup(agPrimary));
    for (int row = 0; row < CritRowCount; ++row)
        RefreshRow(row);
    // A hit table opens at row 1; the fault table keeps the row that was current.
    if (hit) ceCritEvents->setCurrentCell(0, 1);
    // Called directly because the guard silences the grid's own signal, and no signal comes at all
    // when the current cell did not change.
    ceCritEventsClick();
    pCritHit->setVisible(hit != nullptr);
    pCritFault->setVisible(!hit);
}

void TCritTabPanel::ShowAgain(const TAtom& element) {
    // Taken before ShowElement, which sends a hit table back to its first row.
    const int row = CurrentRow();
    ShowElement(element);
    {
        QScopedValueRollback<bool> guard(filling_, true);
        ceCritEvents->setCurrentCell(row, 1);
    }
    ceCritEventsClick();
}

void TCritTabPanel::StoreElement(TAtom& /*element*/) {}

// Events counts from 0 and DescribeEvent from 1: grid row 4 reads Events[4] and is described as
// number 5. When the table is no longer current, the text is blanked.
void TCritTabPanel::RefreshRow(int row) {
    QString text;
    if (const TCritTable* hit = HitTable()) {
        const TCritHitEvent& event = hit->Events[size_t(row)];
        text = ToQt(hit->DescribeEvent(row + 1, LostAttrName(Set(), event)));
    } else if (const TCritFaultTable* faultTable = FaultTable()) {
        text = ToQt(faultTable->DescribeEvent(row + 1));
    }
    QTableWidgetItem* item = ceCritEvents->item(row, 1);
    item->setText(text);
    item->setToolTip(text);
}

void TCritTabPanel::ceCritEventsClick() {
    int row = CurrentRow();
    // SelectCode may change the entry of the choice and so raise its signal; the guard keeps that
    // from storing a half-loaded row. The rollback restores the earlier value, so a call from
    // within ShowElement leaves filling_ set.
    QScopedValueRollback<bool> guard(filling_, true);
    if (const TCritTable* hit = HitTable()) {
        const TCritHitEvent& event = hit->Events[size_t(row)];
        for (size_t bit = 0; bit < ceCh.size(); ++bit)
            ceCh[bit]->setChecked(event.Flags & (1u << bit));
        bool loses = event.Flags & chLoseAttr;
        if (loses) SelectCode(ceCritAttr, event.Attr);
        ShowAttrChoice(loses);
    } else if (const TCritFaultTable* faultTable = FaultTable()) {
        const TCritFaultEvent& event = faultTable->Events[size_t(row)];
        for (size_t bit = 0; bit < ceCf.size(); ++bit)
            ceCf[bit]->setChecked(event.Flags & (1u << bit));
    } else {
        return;
    }
    RefreshRow(row);
}

void TCritTabPanel::StoreCritRow() {
    if (filling_) return;
    int row = CurrentRow();
    const QString what = QStringLiteral("изменение «%1»");
    if (const TCritTable* hit = HitTable()) {
        // The whole row is copied and written back, so its text survives.
        TCritHitEvent event = hit->Events[size_t(row)];
        // Starts from the bits without a box and adds the ticked ones. With loaded flags 0x0C01
        // and boxes 0 and 1 ticked, 0x0C00 is kept and the result is 0x0C03.
        auto flags = static_cast<uint16_t>(event.Flags & ~HitFlagMask);
        for (size_t bit = 0; bit < ceCh.size(); ++bit)
            if (ceCh[bit]->isChecked()) flags = uint16_t(flags | (1u << bit));
        event.Flags = flags;
        // An attribute the choice cannot show stays until the user picks one.
        event.Attr = (flags & chLoseAttr) ? SelectedCode(ceCritAttr, event.Attr) : 0;
        // The shown table is const here; the change is made on the table handed to the lambda, and
        // the captured copy replaces the row as a whole.
        EditAtOnce(rlCritTables, hit, tableCode_, what, 0, [&](TAtom& table) {
            static_cast<TCritTable&>(table).Events[size_t(row)] = event;
        });
    } else if (const TCritFaultTable* faultTable = FaultTable()) {
        TCritFaultEvent event = faultTable->Events[size_t(row)];
        auto flags = static_cast<uint8_t>(event.Flags & ~FaultFlagMask);
        for (size_t bit = 0; bit < ceCf.size(); ++bit)
            if (ceCf[bit]->isChecked()) flags = uint8_t(flags | (1u << bit));
        event.Flags = flags;
        EditAtOnce(rlCritFault, faultTable, tableCode_, what, 0, [&](TAtom& table) {
            static_cast<TCritFaultTable&>(table).Events[size_t(row)] = event;
        });
    } else {
        // The table has left the rule set, so nothing is stored and Modified is not emitted.
        return;
    }
    RefreshRow(row);
    emit Modified();
}
