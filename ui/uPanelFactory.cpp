/*
 * Maps a kind number to the panel that edits such elements. Numbers 1, 5 and 12 get classes of
 * their own; the others get a plain panel that shows at most a notice and leaves the element
 * alone. An unlisted number also yields a panel, so the result is never null.
 */
#include "uPanelFactory.h"

#include <QLabel>
#include <QVBoxLayout>

#include "uAttrPanel.h"
#include "uGeneralPanel.h"
#include "uKindPanel.h"
#include "uSkillPanel.h"

namespace {

// A kind box without fields of its own: the notice box and the boxes still to come.
class TPlainPanel : public TKindPanel {
  public:
    // The number goes into the name handed to TKindPanel, so 3 gives ceAdvBox3. An empty notice
    // adds no label and leaves the box blank.
    TPlainPanel(int adv, const QString& notice, QWidget* parent)
        : TKindPanel(QStringLiteral("ceAdvBox%1").arg(adv), parent) {
        auto* layout = new QVBoxLayout(this);
        if (!notice.isEmpty()) {
            auto* label = new QLabel(notice, this);
            label->setAlignment(Qt::AlignCenter);
            label->setWordWrap(true);
            label->setStyleSheet(QStringLiteral("color: grey;"));
            layout->addWidget(label);
        }
    }
    void ShowElement(TAtom&) override {}
    // There are no controls to read back, so storing must leave the element's values as they are.
    void StoreElement(TAtom&) override {}
};

}  // namespace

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
            return new TPlainPanel(3, QString(), parent);
        case 4:  // perks and prizes
            return new TPlainPanel(4, QString(), parent);
        case 6:  // races
            return new TPlainPanel(6, QString(), parent);
        case 7:  // classes
            return new TPlainPanel(7, QString(), parent);
        case 8:  // weapons
            return new TPlainPanel(8, QString(), parent);
        case 9:  // armour
            return new TPlainPanel(9, QString(), parent);
        case 10:  // items
            return new TPlainPanel(10, QString(), parent);
        case 11:  // spells
            return new TPlainPanel(11, QString(), parent);
        case 12:
            return new TGeneralAdvPanel(parent);
        // The number is passed on, so 2 still gets a name of its own, ceAdvBox2.
        default:  // 2 exists but is never shown
            return new TPlainPanel(adv, QString(), parent);
    }
}
