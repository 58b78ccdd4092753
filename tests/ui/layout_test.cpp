// The window's layout: its sizes at the screen's resolution, every kind box usable at the least
// size, the splitter between the tree and the panels, and the tips that show texts cut short.
// The program runs twice, at the default font resolution and at 120 dots per inch.
#include <QComboBox>
#include <QHeaderView>
#include <QHelpEvent>
#include <QListView>
#include <QListWidget>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QToolTip>
#include <limits>

#include "uEditorTestKit.h"
#include "uElidedTips.h"
#include "uKindPanel.h"
#include "uPerkType.h"
#include "uValidateForm.h"
#include "uWeaponType.h"

namespace {

constexpr int32_t kLeast = std::numeric_limits<int32_t>::min();
const char* const kLongName =
    "Необычайно длинное название элемента, которое не помещается ни в дереве, ни в строке "
    "названия, ни в списке";

// A set with one element of every kind, the long-named ones to test the tips, and a weapon
// whose attack holds the least Int32 in every number.
std::unique_ptr<TRuleSet> LayoutSet() {
    auto rs = SampleSet();
    TAttribute* attr = rs->Attributes.AddNew();
    attr->Group = agPrimary;
    attr->Name = W(kLongName);
    TPerk* perk = rs->Perks.AddNew();
    perk->Group = pgCharacter;
    perk->Name = W("Особенность");
    perk->AddChange(ckAttributeChange, attr->Code, 2);
    TSkill* skill = rs->Skills.AddNew();
    skill->Name = W(kLongName);
    skill->SkillGroup = sample::kCombat;
    TWeapon* weapon = rs->Weapons.AddNew();
    weapon->Name = W(kLongName);
    TWeaponAttack attack;
    attack.SetName(W("Удар рукой наотмашь с разворота"));
    attack.Skill = skill->Code;
    for (int32_t* number :
         {&attack.MinStrength, &attack.DmgCount, &attack.DmgDice, &attack.DmgBonus, &attack.Range,
          &attack.Bonus, &attack.CritBonus, &attack.AP, &attack.ReloadAP})
        *number = kLeast;
    weapon->SetAttack(weapon->AddAttack(), attack);
    TSpell* spell = rs->Spells.FindByCode(1);
    spell->Region.Targets = stZone;
    spell->Region.Area = 2;
    rs->Modified = false;
    return rs;
}

// A node of every kind, and a folder, by the values from the root.
const QList<int32_t> kKindNodes[] = {
    {20},
    {1},
    {1, 1, sample::kStrength},
    {2, 1, sample::kTrait},
    {3, 0},
    {4, 3, 3},
    {5, sample::kCombat, sample::kSwords},
    {6, 1},
    {7, 1},
    {8, 2},
    {9, 3, 1},
    {10, 1},
    {11, 1},
};

// Shows a tip as resting the mouse on pos of the widget would; the text of the tip shown.
QString TipAt(QWidget* widget, QPoint pos) {
    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, pos, widget->mapToGlobal(pos));
    QApplication::sendEvent(widget, &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

}  // namespace

class LayoutTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { ResetRuleSet(LayoutSet()); }

    // The window opens at the size for the resolution and cannot be made smaller; the panels
    // need no more than that.
    void windowSizes() {
        TEditor e;
        QCoreApplication::processEvents();
        const QSize expected = TRuleEditForm::WindowSizeForDpi(e.form->logicalDpiY());
        QCOMPARE(e.form->size(), expected);
        QCOMPARE(e.form->minimumSize(), expected);
        const QSize needed = e.form->minimumSizeHint();
        QVERIFY2(needed.width() <= expected.width() && needed.height() <= expected.height(),
                 qPrintable(QStringLiteral("%1 x %2").arg(needed.width()).arg(needed.height())));
    }

    // At the least size every box of every kind gets the room it needs (the kind area may
    // scroll, never cut), and the grids show at least five rows.
    void everyBoxFitsTheLeastWindow() {
        TEditor e;
        e.form->resize(e.form->minimumSize());
        auto* area = e.Get<QScrollArea>("pKindArea");
        for (const QList<int32_t>& path : kKindNodes) {
            const QModelIndex node = e.Node(path);
            QVERIFY(node.isValid());
            e.form->SelectNode(node);
            QCoreApplication::processEvents();
            // A root shows the sheet of its elements, which scrolls within the panels' width.
            if (auto* sheet = e.Get<QWidget>("pSheet"); sheet->isVisible()) {
                QVERIFY(!area->isVisible());
                QVERIFY(sheet->width() <= sheet->parentWidget()->width());
                continue;
            }
            TKindPanel* box = nullptr;
            for (auto* panel : area->findChildren<TKindPanel*>())
                if (panel->isVisible()) box = panel;
            QVERIFY(box);
            const QByteArray name = box->objectName().toLatin1();
            QVERIFY2(box->width() <= area->viewport()->width(), name);
            for (QWidget* control : box->findChildren<QWidget*>()) {
                if (!control->isVisible() || control->isWindow()) continue;
                const QString what = QStringLiteral("%1 %2 %3 < %4")
                                         .arg(box->objectName(), control->objectName(),
                                              QString::number(control->width()),
                                              QString::number(control->minimumSizeHint().width()));
                QVERIFY2(control->width() >= control->minimumSizeHint().width(), qPrintable(what));
            }
            for (auto* grid : box->findChildren<QTableView*>()) {
                const int rows =
                    grid->viewport()->height() / grid->verticalHeader()->defaultSectionSize();
                QVERIFY2(rows >= 5, qPrintable(grid->objectName()));
            }
        }
    }

    // The validation window shows ten messages at first, on either screen.
    void validationWindowShowsTenLines() {
        TEditor e;
        TValidateForm* form = e.form->ValidateForm();
        TMessageList messages;
        for (int i = 0; i < 30; ++i)
            messages.Add(W("Правила"), W("Сообщение ") + std::to_string(i), TAnchor());
        form->ShowMessages(std::move(messages));
        form->show();
        QCoreApplication::processEvents();
        auto* list = e.Get<QListView>("ceErrList");
        QVERIFY2(list->viewport()->height() >= 10 * list->sizeHintForRow(0),
                 qPrintable(QString::number(list->viewport()->height())));
    }

    // The splitter between the tree and the panels: either side grows when the user moves it,
    // and a wider window (a maximised one) widens the panels, the tree keeping its width.
    void splitterBetweenTreeAndPanels() {
        TEditor e;
        QCoreApplication::processEvents();
        auto* splitter = e.Get<QSplitter>("pSplitter");
        QCOMPARE(splitter->count(), 2);
        QVERIFY(splitter->widget(0)->isAncestorOf(e.Tree()));
        QVERIFY(splitter->widget(1)->isAncestorOf(e.Get<QWidget>("pKindArea")));
        const QList<int> start = splitter->sizes();
        const int total = start[0] + start[1];

        const int step = (start[0] - splitter->widget(0)->minimumSizeHint().width()) / 2;
        QVERIFY(step >= 20);
        splitter->setSizes({start[0] - 2 * step, start[1] + 2 * step});
        QCOMPARE(splitter->sizes(), (QList<int>{start[0] - 2 * step, start[1] + 2 * step}));
        splitter->setSizes({start[0] - step, total - start[0] + step});
        QCOMPARE(splitter->sizes()[0], start[0] - step);
        // The panels never become narrower than they need.
        splitter->setSizes({total, 0});
        QCOMPARE(splitter->sizes()[1], splitter->widget(1)->minimumWidth());

        splitter->setSizes(start);
        e.form->resize(e.form->size() + QSize(100, 0));
        QCoreApplication::processEvents();
        QCOMPARE(splitter->sizes(), (QList<int>{start[0], start[1] + 100}));
    }

    // Straight after the start, before the user has touched the splitter, a wider window widens
    // the panels too: the tree keeps the width it was shown with.
    void widerWindowAfterStartWidensThePanels() {
        TEditor e;
        QCoreApplication::processEvents();
        auto* splitter = e.Get<QSplitter>("pSplitter");
        const QList<int> start = splitter->sizes();
        e.form->resize(e.form->size() + QSize(150, 0));
        QCoreApplication::processEvents();
        QCOMPARE(splitter->sizes(), (QList<int>{start[0], start[1] + 150}));
    }

    // Texts cut short by their place show whole in a tip; a text that fits shows none.
    void elidedTextsShowWhole() {
        TEditor e;
        e.form->resize(e.form->minimumSize());
        auto* splitter = e.Get<QSplitter>("pSplitter");
        const QString longName = QString::fromUtf8(kLongName);
        e.form->SelectNode(e.Node({8, 2}));
        QCoreApplication::processEvents();

        auto* attacks = e.Get<QListWidget>("ceAttackList");
        auto* skill = e.Get<QComboBox>("ceAttackSkill");
        auto* name = e.Get<QLineEdit>("ceName");
        TValidateForm* validate = e.form->ValidateForm();
        TMessageList messages;
        messages.Add(W("Оружие"), W(kLongName) + W(kLongName), TAnchor());
        validate->ShowMessages(std::move(messages));
        validate->resize(validate->minimumSizeHint());
        validate->show();
        QCoreApplication::processEvents();
        const QModelIndex weaponNode = e.Node({8, 2});
        const QModelIndex shortNode = e.Node({8});

        struct TCase {
            const char* What;
            QWidget* Widget;
            QPoint Pos;
            QString Whole;  // empty: the text fits, no tip
        };
        const QListView* errors = validate->ErrorList();
        const QModelIndex message = errors->model()->index(0, 0);
        const TCase cases[] = {
            {"tree node", e.Tree()->viewport(), e.Tree()->visualRect(weaponNode).center(),
             longName},
            {"attack line", attacks->viewport(), attacks->visualItemRect(attacks->item(0)).center(),
             attacks->item(0)->text()},
            {"choice box", skill, skill->rect().center(), longName},
            {"name edit", name, name->rect().center(), longName},
            {"message line", errors->viewport(), errors->visualRect(message).center(),
             message.data().toString()},
            {"short tree node", e.Tree()->viewport(), e.Tree()->visualRect(shortNode).center(),
             QString()},
        };
        QVERIFY(splitter->sizes()[0] < e.Tree()->fontMetrics().horizontalAdvance(longName));
        for (const TCase& c : cases) {
            QVERIFY2(TElidedTips::HiddenText(c.Widget, c.Pos) == c.Whole, c.What);
            if (!c.Whole.isEmpty()) QVERIFY2(TipAt(c.Widget, c.Pos) == c.Whole, c.What);
        }
        // The change list of a perk, its line naming the long attribute.
        e.form->SelectNode(e.Node({4, 3, 3}));
        QCoreApplication::processEvents();
        auto* changes = e.Get<QListWidget>("ceChangeList");
        QVERIFY(changes->item(0)->text().contains(longName));
        const QPoint line = changes->visualItemRect(changes->item(0)).center();
        QCOMPARE(TipAt(changes->viewport(), line), changes->item(0)->text());
    }

    // Tab goes through a box's fields as they stand, row by row, and through a box inside it
    // (the attack) before it leaves it; a field shown later takes its place in the order.
    void tabFollowsTheFields() {
        auto rs = SampleSet();
        rs->Weapons.GetByIndex(0)->Attacks.push_back(TWeaponAttack());
        ResetRuleSet(std::move(rs));
        TEditor e;
        e.form->show();
        e.form->resize(e.form->minimumSize());
        // The field Tab goes to next, as the window finds it: the next one in the focus chain
        // that is shown, enabled and takes focus by Tab.
        auto next = [&](const char* from) {
            QWidget* w = e.Get<QWidget>(from);
            do
                w = w->nextInFocusChain();
            while (!(w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)));
            return w->objectName();
        };
        auto select = [&](TElementRef ref) {
            e.form->SelectNode(e.form->TreeModel()->NodeOf(ref));
            QTest::qWait(50);  // the order is made once the layout has placed the fields
        };
        select({rlWeapons, 0});
        e.Get<QListWidget>("ceAttackList")->setCurrentRow(0);
        QTest::qWait(50);
        const std::pair<const char*, const char*> weapon[] = {
            {"ceWeaponPerk", "ceWeaponPrice"},  {"ceWeaponPrice", "ceWeaponWeight"},
            {"ceWeaponWeight", "ceAttackList"}, {"ceAttackList", "ceAttackName"},
            {"ceAttackName", "ceAttackKind"},   {"ceAttackKind", "ceAttackHold"},
            {"ceAttackHold", "ceAttackSkill"},  {"ceAttackDmgBonus", "sbAddAttack"},
        };
        for (const auto& [from, to] : weapon)
            QCOMPARE(next(from), QString::fromLatin1(to));
        select({rlAttributes, 0});
        QCOMPARE(next("ceAttrAbsMin"), QStringLiteral("ceAttrFormula"));
        // From the description straight to the first field of the kind's box: the area that
        // holds the boxes is no stop of its own.
        select({rlRaces, 0});
        QCOMPARE(next("ceDescription"), QStringLiteral("ceRacePerk"));
    }

    // The least Int32 in every number of an attack, and the longest entry of a fixed list, show
    // whole at the least window size.
    void longValuesShowWhole() {
        TEditor e;
        e.form->resize(e.form->minimumSize());
        e.form->SelectNode(e.Node({8, 2}));
        QCoreApplication::processEvents();
        for (const char* name : {"ceAttackCritBonus", "ceAttackBonus", "ceAttackMinStrength",
                                 "ceAttackRange", "ceAttackAP", "ceAttackReloadAP",
                                 "ceAttackDmgCount", "ceAttackDmgDice", "ceAttackDmgBonus"}) {
            auto* edit = e.Get<QLineEdit>(name);
            QCOMPARE(edit->text(), QStringLiteral("-2147483648"));
            QVERIFY2(TElidedTips::HiddenText(edit, edit->rect().center()).isEmpty(), name);
        }
        // The choice boxes of fixed lists, each shown by an element.
        const std::pair<QList<int32_t>, const char*> choices[] = {{{8, 2}, "ceAttackKind"},
                                                                  {{11, 1}, "ceSpellArea"},
                                                                  {{11, 1}, "ceSpellSupport"},
                                                                  {{11, 1}, "ceSpellSpeed2"}};
        for (const auto& [path, name] : choices) {
            e.form->SelectNode(e.Node(path));
            QCoreApplication::processEvents();
            auto* combo = e.Get<QComboBox>(name);
            QVERIFY2(combo->isVisible() && combo->count() > 1, name);
            for (int i = 0; i < combo->count(); ++i) {
                combo->setCurrentIndex(i);
                QVERIFY2(TElidedTips::HiddenText(combo, combo->rect().center()).isEmpty(),
                         qPrintable(combo->currentText()));
            }
        }
    }
};

QTEST_MAIN(LayoutTest)
#include "layout_test.moc"
