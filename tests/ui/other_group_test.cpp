// A value the set holds that the panel's choice leaves out by its group (a file may hold one): a
// perk of another group on a race, a class, armour, an item or a weapon, and a spell's demand on a
// skill outside the spell's group. The panel shows it, marked "(другая группа)", and storing the
// panel, after an edit too, keeps it.
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "uEditorTestKit.h"
#include "uPanelUtils.h"

namespace {

using namespace sample;

const QString kMark = QStringLiteral(" (другая группа)");

void Select(const TEditor& e, TElementRef ref) {
    e.form->SelectNode(e.form->TreeModel()->NodeOf(ref));
}

}  // namespace

class OtherGroupTest : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        auto rs = SampleSet();
        TPerk* cry = rs->Perks.AddNew();
        cry->Name = W("Боевой клич");
        cry->Group = pgClassFeature;
        rs->Races.GetByIndex(0)->Perk = cry->Code;
        rs->Armors.GetByIndex(0)->Perk = cry->Code;
        rs->Weapons.GetByIndex(0)->Perk = cry->Code;
        TSpell* spell = rs->Spells.GetByIndex(0);
        spell->SkillGroup = kMagic;
        spell->AddDemand(kSwords, 3);  // a combat skill on a spell of magic
        spell->AddDemand(rs->Skills.GetByIndex(1)->Code, 2);
        ResetRuleSet(std::move(rs));
    }

    void perkOfAnotherGroupIsShownAndKept_data() {
        QTest::addColumn<int>("list");
        QTest::addColumn<QString>("combo");
        QTest::newRow("race") << int(liRaces) << "ceRacePerk";
        QTest::newRow("armour") << int(liArmors) << "ceArmorPerk";
        QTest::newRow("weapon") << int(liWeapons) << "ceWeaponPerk";
    }
    void perkOfAnotherGroupIsShownAndKept() {
        QFETCH(int, list);
        QFETCH(QString, combo);
        TEditor e;
        const TElementRef ref{TListId(list), 0};
        Select(e, ref);
        auto* choice = e.Get<QComboBox>(combo.toLatin1().constData());
        QCOMPARE(choice->currentText(), QStringLiteral("Боевой клич") + kMark);
        // An edit of the element stores the panel: the perk stays.
        const int32_t perk = RuleDocument().Set().Perks.GetByIndex(2)->Code;
        auto* name = e.Get<QLineEdit>("ceName");
        name->setText(name->text() + QStringLiteral("!"));
        Select(e, {liItems, 0});
        QVERIFY(RuleDocument().History().count() > 0);
        Select(e, ref);
        const TAtom* element = RuleDocument().Element(ref);
        int32_t held = 0;
        if (ref.List == liRaces) held = static_cast<const TRace*>(element)->Perk;
        if (ref.List == liArmors) held = static_cast<const TArmor*>(element)->Perk;
        if (ref.List == liWeapons) held = static_cast<const TWeapon*>(element)->Perk;
        QCOMPARE(held, perk);
        QCOMPARE(choice->currentText(), QStringLiteral("Боевой клич") + kMark);
    }

    void demandOnASkillOfAnotherGroupIsShownAndKept() {
        TEditor e;
        const TElementRef ref{liSpells, 0};
        Select(e, ref);
        auto* grid = e.Get<TStringGrid>("ceSpellDemands");
        int swords = -1;
        for (int row = 0; row < grid->RowCount(); ++row)
            if (grid->RowCode(row) == kSwords) swords = row;
        QVERIFY(swords >= 0);
        QCOMPARE(grid->Cell(swords, 0), QStringLiteral("Мечи") + kMark);
        QCOMPARE(grid->RowNumber(swords), 3);
        // The demands edited: another value typed for the first row; the other group's stays.
        grid->model()->setData(grid->model()->index(0, 1), QStringLiteral("5"));
        Select(e, {liItems, 0});
        const TSpell* spell = RuleDocument().Set().Spells.GetByIndex(0);
        QCOMPARE(spell->DemandValue(kSwords), 3);
        QCOMPARE(spell->DemandValue(RuleDocument().Set().Skills.GetByIndex(1)->Code), 5);
    }
};

QTEST_MAIN(OtherGroupTest)
#include "other_group_test.moc"
