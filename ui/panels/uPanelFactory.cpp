#include "uPanelFactory.h"

#include <QLabel>
#include <QVBoxLayout>

#include "uArmorPanel.h"
#include "uAttrPanel.h"
#include "uClassPanel.h"
#include "uCritTabPanel.h"
#include "uGeneralPanel.h"
#include "uItemPanel.h"
#include "uKindPanel.h"
#include "uPerkPanel.h"
#include "uRacePanel.h"
#include "uSkillPanel.h"
#include "uSpellPanel.h"
#include "uWeaponPanel.h"

namespace {

// A kind box without fields of its own: the notice box and the boxes still to come.
class TPlainPanel : public TKindPanel {
  public:
    TPlainPanel(int adv, const QString& notice, TRuleDocument& document, QWidget* parent)
        : TKindPanel(QStringLiteral("ceAdvBox%1").arg(adv), document, parent) {
        auto* layout = new QVBoxLayout(this);
        if (!notice.isEmpty()) {
            auto* label = new QLabel(notice, this);
            label->setAlignment(Qt::AlignCenter);
            label->setWordWrap(true);
            label->setStyleSheet(QStringLiteral("color: grey;"));
            layout->addWidget(label);
        }
    }
    void ShowElement(const TAtom&) override {}
    void StoreElement(TAtom&) override {}
};

}  // namespace

TKindPanel* CreateKindPanel(int adv, TRuleDocument& document, QWidget* parent) {
    switch (adv) {
        case 0:
            return new TPlainPanel(0, QStringLiteral("Нет специальных полей для редактирования"),
                                   document, parent);
        case 1:
            return new TAttrPanel(document, parent);
        case 5:
            return new TSkillPanel(document, parent);
        case 3:  // critical tables
            return new TCritTabPanel(document, parent);
        case 4:  // perks and prizes
            return new TPerkPanel(document, parent);
        case 6:  // races
            return new TRacePanel(document, parent);
        case 7:  // classes
            return new TClassPanel(document, parent);
        case 8:  // weapons
            return new TWeaponPanel(document, parent);
        case 9:  // armour
            return new TArmorPanel(document, parent);
        case 10:  // items
            return new TItemPanel(document, parent);
        case 11:  // spells
            return new TSpellPanel(document, parent);
        case 12:
            return new TGeneralAdvPanel(document, parent);
        default:  // 2 exists but is never shown
            return new TPlainPanel(adv, QString(), document, parent);
    }
}
