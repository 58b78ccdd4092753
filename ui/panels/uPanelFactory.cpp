/*
 * Maps a kind box number to a new panel and hands it the given parent. Numbers with an editor of
 * their own get that panel; the others get a TPlainPanel, which moves no data to or from an
 * element. The result is never null, since the default branch takes every number left over.
 */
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
    TPlainPanel(int adv, const QString& notice, QWidget* parent)
        : TKindPanel(QStringLiteral("ceAdvBox%1").arg(adv), parent) {
        // The layout is set even when the notice is empty; the box then simply shows nothing
        // inside.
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

// A case number has to agree with the object name the panel gives itself, as 10 does with the
// ceAdvBox10 of TItemPanel.
TKindPanel* CreateKindPanel(int adv, QWidget* parent) {
    switch (adv) {
        case 0:
            return new TPlainPanel(0, QStringLiteral("Нет специальных полей для редактирования"),
                                   parent);
        case 1:
            return new TAttrPanel(parent);
        case 5:
            return new TSkillPanel(parent);
        case 3:  // critical tables
            return new TCritTabPanel(parent);
        case 4:  // perks and prizes
            return new TPerkPanel(parent);
        case 6:  // races
            return new TRacePanel(parent);
        case 7:  // classes
            return new TClassPanel(parent);
        case 8:  // weapons
            return new TWeaponPanel(parent);
        case 9:  // armour
            return new TArmorPanel(parent);
        case 10:  // items
            return new TItemPanel(parent);
        case 11:  // spells
            return new TSpellPanel(parent);
        case 12:
            return new TGeneralAdvPanel(parent);
        // A number outside 0..12 also ends here: 13 would give an empty box named ceAdvBox13.
        default:  // 2 exists but is never shown
            return new TPlainPanel(adv, QString(), parent);
    }
}
