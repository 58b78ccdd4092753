// Copy and paste of elements between two windows of the editor, each with its own set: the
// clipboard's two forms, the dialog for what the target lacks, one undo step, the pasted elements
// selected; cutting several; importing from a file; a file shown in one window only.
#include <QAction>
#include <QClipboard>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QTimer>
#include <QTreeWidget>

#include "uEditorTestKit.h"
#include "uElementTransfer.h"
#include "uPasteDialog.h"
#include "uRuleKinds.h"
#include "uWindows.h"

namespace {

// A set with a bow that names a skill (in a group) and a critical table.
std::unique_ptr<TRuleSet> BowSet() {
    auto rs = std::make_unique<TRuleSet>();
    TSkillGroup* group = rs->SkillGroups.AddNew();
    group->Name = W("Оружие");
    TSkill* bows = rs->Skills.AddNew();
    bows->Name = W("Луки");
    bows->SkillGroup = group->Code;
    TCritTable* table = rs->CritTables.AddNew();
    table->Name = W("Колющее");
    TWeapon* bow = rs->Weapons.AddNew();
    bow->Name = W("Лук");
    bow->AddAttack();
    bow->Attacks[0].Skill = bows->Code;
    bow->Attacks[0].CritTable = table->Code;
    bow->Perk = 0;
    rs->Modified = false;
    return rs;
}

// A set that has the skill by its name, under another code, and no critical table.
std::unique_ptr<TRuleSet> ArcherySet() {
    auto rs = std::make_unique<TRuleSet>();
    TSkillGroup* group = rs->SkillGroups.AddNew();
    group->Name = W("Оружие");
    rs->Skills.LastCode = 6;
    TSkill* bows = rs->Skills.AddNew();  // 7
    bows->Name = W("Луки");
    bows->SkillGroup = group->Code;
    rs->Modified = false;
    return rs;
}

QAction* Action(QWidget* form, const char* name) {
    auto* action = form->findChild<QAction*>(QString::fromLatin1(name));
    if (!action) qFatal("no action %s", name);
    return action;
}

// Runs `answer` on the modal dialog of type D once it is open, while `open` opens it.
template <class D>
bool WithDialog(const std::function<void()>& open, const std::function<void(D&)>& answer) {
    bool seen = false;
    QTimer timer;  // gone with this call, should no dialog have come
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget())) {
            seen = true;
            answer(*dialog);
        }
    });
    timer.start(0);
    open();
    return seen;
}

// Clears the box of a row of the paste dialog, as the user would; the rows are made anew for it.
void LeaveOut(TPasteDialog& dialog, int row) {
    auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("twPasteDeps"));
    QCOMPARE(list->topLevelItem(row)->checkState(2), Qt::Checked);
    list->topLevelItem(row)->setCheckState(2, Qt::Unchecked);
    QCoreApplication::processEvents();
    QCOMPARE(list->topLevelItem(row)->text(2), QStringLiteral("оставить ссылку пустой"));
    QCOMPARE(list->topLevelItem(row)->checkState(2), Qt::Unchecked);
}

}  // namespace

class CopyPasteTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { ResetRuleSet(BowSet()); }

    void pastesIntoAnotherWindowAsOneStep() {
        TEditor a;
        TRuleEditForm* b = TWindows::NewWindow();
        auto* bDialogs = new TScriptedDialogs;
        b->SetDialogs(std::unique_ptr<TDialogs>(bDialogs));
        b->Document().Replace(ArcherySet());
        QCOMPARE(TWindows::Instance().Windows().size(), 2);
        QVERIFY(&b->Document() != &a.form->Document());

        a.form->SelectNode(a.form->TreeModel()->NodeOf({liWeapons, 0}));
        Action(a.Tree(), "acCopyElements")->trigger();
        const QMimeData* data = QApplication::clipboard()->mimeData();
        QVERIFY(data->hasFormat(QString::fromLatin1(kElementsMimeType)));
        const QJsonObject json = QJsonDocument::fromJson(data->text().toUtf8()).object();
        QCOMPARE(json.value("Weapons").toObject().value("Elements").toArray().size(), 1);
        QCOMPARE(json.value("Skills").toObject().value("Elements").toArray().size(), 1);
        QCOMPARE(json.value("Selected").toArray().size(), 1);

        const std::string before = b->Document().Set().SaveToBytes();
        // The skill is there by its name; the table is not, and is copied.
        QStringList rows;
        QVERIFY(WithDialog<TPasteDialog>([&] { Action(b->Tree(), "acPasteElements")->trigger(); },
                                         [&](TPasteDialog& dialog) {
                                             auto* list = dialog.findChild<QTreeWidget*>(
                                                 QStringLiteral("twPasteDeps"));
                                             for (int i = 0; i < list->topLevelItemCount(); ++i)
                                                 rows << list->topLevelItem(i)->text(1);
                                             dialog.accept();
                                         }));
        QCOMPARE(rows,
                 (QStringList{QStringLiteral("есть: «Луки» (код 7)"), QStringLiteral("нет")}));
        const TRuleSet& set = b->Document().Set();
        QCOMPARE(set.Weapons.Count(), 1);
        QCOMPARE(set.Weapons.GetByIndex(0)->Attacks[0].Skill, 7);
        QCOMPARE(set.CritTables.Count(), 1);
        QCOMPARE(set.Weapons.GetByIndex(0)->Attacks[0].CritTable,
                 set.CritTables.GetByIndex(0)->Code);
        // The pasted elements are selected, the first of them current; A is as it was.
        QCOMPARE(b->TreeModel()->RefOf(b->Tree()->currentIndex()), (TElementRef{liWeapons, 0}));
        QCOMPARE(b->Tree()->selectionModel()->selectedIndexes().size(), 2);
        QCOMPARE(a.form->Document().Set().Weapons.Count(), 1);
        QVERIFY(b->Document().Modified());

        b->Document().Undo();
        QCOMPARE(b->Document().Set().SaveToBytes(), before);

        // Leaving the table out: the attack names no table.
        QVERIFY(WithDialog<TPasteDialog>([&] { Action(b->Tree(), "acPasteElements")->trigger(); },
                                         [&](TPasteDialog& dialog) {
                                             LeaveOut(dialog, 1);
                                             QCOMPARE(dialog.Plan().Copies.size(), size_t{1});
                                             dialog.accept();
                                         }));
        QCOMPARE(set.CritTables.Count(), 0);
        QCOMPARE(set.Weapons.GetByIndex(0)->Attacks[0].CritTable, 0);

        // Within B, all it refers to is there: no question, a second bow. The keys are the tree's.
        b->SelectNode(b->TreeModel()->NodeOf({liWeapons, 0}));
        QTest::keyClick(b->Tree(), Qt::Key_C, Qt::ControlModifier);
        QVERIFY(!WithDialog<TPasteDialog>(
            [&] { QTest::keyClick(b->Tree(), Qt::Key_V, Qt::ControlModifier); },
            [](TPasteDialog&) {}));
        QCOMPARE(set.Weapons.Count(), 2);
        QCOMPARE(set.Weapons.GetByIndex(1)->Code, 2);

        // Cutting both bows: one question, one step, and they can be pasted back.
        QItemSelectionModel* selection = b->Tree()->selectionModel();
        selection->select(b->TreeModel()->NodeOf({liWeapons, 0}), QItemSelectionModel::Select);
        selection->select(b->TreeModel()->NodeOf({liWeapons, 1}), QItemSelectionModel::Select);
        bDialogs->warningAnswers << true;
        Action(b->Tree(), "acCutElements")->trigger();
        QCOMPARE(bDialogs->asks.size(), 1);
        QCOMPARE(set.Weapons.Count(), 0);
        Action(b->Tree(), "acPasteElements")->trigger();
        QCOMPARE(set.Weapons.Count(), 2);
        auto fresh = std::make_unique<TRuleSet>();
        fresh->Modified = false;
        b->Document().Replace(std::move(fresh));  // no save prompt on close
        b->close();
    }

    // Many elements at once are told to the window as the set made anew: the tree holds each once.
    void pastesManyElementsAsOneStep() {
        TEditor a;
        auto many = std::make_unique<TRuleSet>();
        for (int i = 0; i < 600; ++i)
            many->Items.AddNew()->Name = W("Верёвка");
        many->Modified = false;
        a.form->Document().Replace(std::move(many));
        QItemSelectionModel* selection = a.Tree()->selectionModel();
        for (int i = 0; i < 600; ++i)
            selection->select(a.form->TreeModel()->NodeOf({liItems, i}),
                              QItemSelectionModel::Select);
        Action(a.Tree(), "acCopyElements")->trigger();
        const std::string before = a.form->Document().Set().SaveToBytes();
        Action(a.Tree(), "acPasteElements")->trigger();
        QCOMPARE(a.form->Document().Set().Items.Count(), 1200);
        const QModelIndex last = a.form->TreeModel()->NodeOf({liItems, 1199});
        QVERIFY(last.isValid());
        QCOMPARE(a.Model()->rowCount(last.parent()), 1200);
        QCOMPARE(selection->selectedIndexes().size(), 600);
        QVERIFY(a.form->Document().Modified());
        a.form->Document().Undo();
        QCOMPARE(a.Model()->rowCount(a.form->TreeModel()->NodeOf({liItems, 599}).parent()), 600);
        QCOMPARE(a.form->Document().Set().SaveToBytes(), before);
        auto fresh = std::make_unique<TRuleSet>();
        fresh->Modified = false;
        a.form->Document().Replace(std::move(fresh));
    }

    // A skill group pasted with its skill: the tree shows the skill once, under the new group.
    void pastesASkillGroupWithItsSkills() {
        TEditor a;
        QItemSelectionModel* selection = a.Tree()->selectionModel();
        selection->select(a.form->TreeModel()->NodeOf({liSkillGroups, 0}),
                          QItemSelectionModel::Select);
        selection->select(a.form->TreeModel()->NodeOf({liSkills, 0}), QItemSelectionModel::Select);
        Action(a.Tree(), "acCopyElements")->trigger();
        TRuleEditForm* b = TWindows::NewWindow();
        b->SetDialogs(std::make_unique<TScriptedDialogs>());
        Action(b->Tree(), "acPasteElements")->trigger();
        QCOMPARE(b->Document().Set().SkillGroups.Count(), 1);
        const QModelIndex group = b->TreeModel()->NodeOf({liSkillGroups, 0});
        QVERIFY(group.isValid());
        QCOMPARE(b->Tree()->model()->rowCount(group), 1);
        // Redone, the step puts the group in before its skill again: still one node.
        b->Document().Undo();
        b->Document().Redo();
        QCOMPARE(b->Tree()->model()->rowCount(b->TreeModel()->NodeOf({liSkillGroups, 0})), 1);
        b->Document().Undo();
        auto fresh = std::make_unique<TRuleSet>();
        fresh->Modified = false;
        b->Document().Replace(std::move(fresh));
        b->close();
    }

    void importsTickedElementsOfAFile() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("archery.rules"));
        ArcherySet()->SaveToFile(QFile::encodeName(file).toStdString());
        TEditor a;
        a.dialogs->openNames << file;
        QVERIFY(WithDialog<TImportDialog>(
            [&] { Action(a.form.get(), "ImportElements")->trigger(); },
            [&](TImportDialog& dialog) {
                auto* tree = dialog.findChild<QTreeWidget*>(QStringLiteral("twImportTree"));
                QCOMPARE(tree->topLevelItemCount(), 2);  // skill groups, skills
                tree->topLevelItem(1)->child(0)->setCheckState(0, Qt::Checked);
                QCOMPARE(dialog.Chosen(), (std::vector<TCopyItem>{{rlSkills, 0}}));
                dialog.accept();
            }));
        // The skill's group is there by its name: nothing to ask, the skill joins it.
        const TRuleSet& set = a.form->Document().Set();
        QCOMPARE(set.Skills.Count(), 2);
        QCOMPARE(set.Skills.GetByIndex(1)->Code, 2);
        QCOMPARE(set.Skills.GetByIndex(1)->SkillGroup, set.SkillGroups.GetByIndex(0)->Code);
    }

    void aFileOpensInOneWindowOnly() {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("bow.rules"));
        BowSet()->SaveToFile(QFile::encodeName(file).toStdString());
        TEditor a;
        const qsizetype windows = TWindows::Instance().Windows().size();
        TRuleEditForm* shown = TWindows::OpenInNewWindow(file);
        QVERIFY(shown && shown != a.form.get());
        QCOMPARE(shown->Document().Set().Weapons.Count(), 1);
        QCOMPARE(TWindows::OpenInNewWindow(file), shown);
        // Opening it in the first window brings the other one to the front instead.
        a.form->OpenFile(file);
        QVERIFY(a.form->Document().Unnamed());
        QCOMPARE(TWindows::Instance().Windows().size(), windows + 1);
        shown->close();
    }
};

QTEST_MAIN(CopyPasteTest)
#include "copy_paste_test.moc"
