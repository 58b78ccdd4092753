// The merge view: conflicts of every kind settled by keys, each one step of the history; saving
// with everything settled ends the editor with 0, closing with conflicts left asks and ends with 1;
// and the editor as git's merge tool in a real repository.
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QTreeWidget>

#include "uDiff.h"
#include "uEditorTestKit.h"
#include "uMergeView.h"

namespace {

// The base: a weapon, two perks, two items, two skills of one group.
std::unique_ptr<TRuleSet> Base() {
    auto rs = std::make_unique<TRuleSet>();
    rs->Stamp = 5000;
    rs->SkillGroups.AddNew()->Name = W("Боевые");
    for (const char* name : {"Мечи", "Луки"}) {
        TSkill* skill = rs->Skills.AddNew();
        skill->Name = W(name);
        skill->SkillGroup = 1;
    }
    for (const char* name : {"Сила духа", "Ловкач"})
        rs->Perks.AddNew()->Name = W(name);
    TWeapon* sword = rs->Weapons.AddNew();
    sword->Name = W("Меч");
    sword->Price = 10;
    for (const char* name : {"Верёвка", "Факел"}) {
        TItem* item = rs->Items.AddNew();
        item->Name = W(name);
        item->Price = 1;
    }
    rs->Modified = false;
    return rs;
}

std::unique_ptr<TRuleSet> Edited(const std::function<void(TRuleSet&)>& edit) {
    auto rs = Base();
    edit(*rs);
    return rs;
}

// Ours and theirs: six conflicts (the set's name, a row of the critical-fault table, a weapon's
// price and perk, an item ours removed and theirs changed, an item ours changed and theirs
// removed), a clean change of theirs (the weapon's weight), and a skill each side added with code
// 3, whose theirs is renumbered to 4 and named so by theirs' dodge skill.
void EditOurs(TRuleSet& rs) {
    rs.Name = W("Наш набор");
    rs.CritFaultTable.Events[2].Text = W("Упал");
    rs.Weapons.GetByIndex(0)->Price = 175;
    rs.Weapons.GetByIndex(0)->Perk = 1;
    rs.Items.DeleteByCode(1);
    rs.Items.FindByCode(2)->Weight = 3;
    TSkill* knives = rs.Skills.AddNew();
    knives->Name = W("Ножи");
}

void EditTheirs(TRuleSet& rs) {
    rs.Name = W("Их набор");
    rs.CritFaultTable.Events[2].Text = W("Споткнулся");
    rs.Weapons.GetByIndex(0)->Price = 200;
    rs.Weapons.GetByIndex(0)->Perk = 2;
    rs.Weapons.GetByIndex(0)->Weight = 6;
    rs.Items.FindByCode(1)->Weight = 4;
    rs.Items.DeleteByCode(2);
    TSkill* spears = rs.Skills.AddNew();
    spears->Name = W("Копья");
    rs.DodgeSkill = spears->Code;
}

class MergeViewTest : public QObject {
    Q_OBJECT

    struct TMerge {
        TEditor e;
        TMergeMode* mode = nullptr;
        QTemporaryDir dir;
        QString out;

        TMerge() {
            out = dir.filePath(QStringLiteral("set.rules"));
            auto session =
                std::make_unique<TMergeSession>(Base(), Edited(EditOurs), Edited(EditTheirs));
            mode = OpenMerge(*e.form, std::move(session), out);
        }
        TMergeSession& Session() const { return mode->Session(); }
        QTreeWidget* List() const { return mode->Panel()->List(); }
        const TRuleSet& Set() const { return e.form->Document().Set(); }
        // Chooses a row with the arrow keys, as a user would, and presses a key of the panel.
        void Press(int row, int key) {
            e.form->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(e.form.get()));
            List()->setFocus();
            QTest::keyClick(List(), Qt::Key_Home);
            for (int i = 0; i < row; ++i)
                QTest::keyClick(List(), Qt::Key_Down);
            QCOMPARE(mode->Panel()->Selected(), row);
            if (key) QTest::keyClick(List(), Qt::Key(key), Qt::ControlModifier);
        }
        TMergeSession::TState State(int i) const { return Session().State(i); }
    };

  private slots:
    void initTestCase() { ResetRuleSet(); }

    void ConflictsAreListedInThePanelsWords() {
        TMerge m;
        QCOMPARE(m.Session().Count(), 6);
        QCOMPARE(m.mode->Panel()->windowTitle(), QStringLiteral("Конфликты (6)"));
        auto row = [&](int i) {
            QStringList texts;
            for (int column = 0; column < 5; ++column)
                texts << m.List()->topLevelItem(i)->text(column);
            return texts.join(QStringLiteral(" | "));
        };
        QCOMPARE(row(0), QStringLiteral("Общие данные | Название | «Новый набор правил» | "
                                        "«Наш набор» | «Их набор»"));
        QCOMPARE(row(1), QStringLiteral("Таблица критических промахов | События | Событие 3 "
                                        "(Текст: (пусто), Флаги: 1) | Событие 3 (Текст: «Упал», "
                                        "Флаги: 1) | Событие 3 (Текст: «Споткнулся», Флаги: 1)"));
        QCOMPARE(row(2), QStringLiteral("Оружие «Меч» | Номинальная цена (см) | 10 | 175 | 200"));
        // A reference by the name of what it names.
        QCOMPARE(row(3), QStringLiteral("Оружие «Меч» | Влияние на персонажа | (отсутствует) | "
                                        "«Сила духа» | «Ловкач»"));
        QCOMPARE(row(4), QStringLiteral("Предмет «Верёвка» | удалён против изменения | "
                                        "«Верёвка» | удалён | «Верёвка», изменено: Вес (ф)"));
        QCOMPARE(row(5), QStringLiteral("Предмет «Факел» | удалён против изменения | «Факел» | "
                                        "«Факел», изменено: Вес (ф) | удалён"));
        QCOMPARE(m.mode->Panel()->findChild<QLabel*>(QStringLiteral("lbRenumbered"))->text(),
                 QStringLiteral("Умение «Копья» их ветки получило код 4"));
        // The best merge is the document: theirs' clean change and the renumbering are in.
        QCOMPARE(m.Set().Weapons.GetByIndex(0)->Weight, 6);
        QCOMPARE(m.Set().Weapons.GetByIndex(0)->Price, 175);
        QCOMPARE(ToQt(m.Set().Skills.FindByCode(4)->Name), QStringLiteral("Копья"));
        QCOMPARE(m.Set().DodgeSkill, 4);
        QVERIFY(m.Set().Items.FindByCode(1) == nullptr);
        QCOMPARE(m.Set().Items.FindByCode(2)->Weight, 3);
    }

    void EveryKindOfConflictIsSettledByKeys() {
        TMerge m;
        QUndoStack& history = m.e.form->Document().History();
        // The general data: theirs.
        m.Press(0, Qt::Key_2);
        QCOMPARE(ToQt(m.Set().Name), QStringLiteral("Их набор"));
        QCOMPARE(m.State(0), TMergeSession::TState::Theirs);
        QCOMPARE(m.mode->Panel()->windowTitle(), QStringLiteral("Конфликты (5)"));
        // The critical-fault table: ours, a step of its own though nothing changes.
        const int steps = history.count();
        m.Press(1, Qt::Key_1);
        QCOMPARE(history.count(), steps + 1);
        QCOMPARE(ToQt(m.Set().CritFaultTable.Events[2].Text), QStringLiteral("Упал"));
        QCOMPARE(m.State(1), TMergeSession::TState::Ours);
        QTest::keyClick(m.List(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(m.State(1), TMergeSession::TState::Open);
        QTest::keyClick(m.List(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(m.State(1), TMergeSession::TState::Ours);
        // A field edited in the element's panel: Enter goes to the element.
        m.Press(2, 0);
        QTest::keyClick(m.List(), Qt::Key_Return);
        QCOMPARE(m.e.form->TreeModel()->RefOf(m.e.Current()), (TElementRef{liWeapons, 0}));
        auto* price = m.e.Get<QLineEdit>("ceWeaponPrice");
        price->selectAll();
        TypeText(price, QStringLiteral("190"));
        m.e.form->TreeChanging();
        QCOMPARE(m.Set().Weapons.GetByIndex(0)->Price, 190);
        QCOMPARE(m.State(2), TMergeSession::TState::Edited);
        // A reference: theirs.
        m.Press(3, Qt::Key_2);
        QCOMPARE(m.Set().Weapons.GetByIndex(0)->Perk, 2);
        // Removed by ours, changed by theirs: theirs brings it back; undo takes it out again.
        m.Press(4, Qt::Key_2);
        QVERIFY(m.Set().Items.FindByCode(1) != nullptr);
        QCOMPARE(m.Set().Items.FindByCode(1)->Weight, 4);
        QCOMPARE(m.State(4), TMergeSession::TState::Theirs);
        QTest::keyClick(m.List(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(m.Set().Items.FindByCode(1) == nullptr);
        QCOMPARE(m.State(4), TMergeSession::TState::Open);
        QTest::keyClick(m.List(), Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(m.State(4), TMergeSession::TState::Theirs);
        // Changed by ours, removed by theirs: theirs removes it.
        m.Press(5, Qt::Key_2);
        QVERIFY(m.Set().Items.FindByCode(2) == nullptr);
        QCOMPARE(m.State(5), TMergeSession::TState::Theirs);
        QCOMPARE(m.Session().OpenCount(), 0);
        QCOMPARE(m.mode->Panel()->windowTitle(), QStringLiteral("Конфликты (0)"));

        // Save writes the file and ends the editor with 0.
        QCOMPARE(m.mode->ExitCode(), 1);
        m.e.Click("sbSave");
        QTRY_VERIFY(!m.e.form->isVisible());
        QCOMPARE(m.mode->ExitCode(), 0);
        TRuleSet saved;
        QVERIFY(saved.LoadFromFile(QFile::encodeName(m.out).toStdString()));
        auto expected = Edited([](TRuleSet& rs) {
            EditOurs(rs);
            rs.Name = W("Их набор");
            rs.Weapons.GetByIndex(0)->Price = 190;
            rs.Weapons.GetByIndex(0)->Perk = 2;
            rs.Weapons.GetByIndex(0)->Weight = 6;
            rs.Items.DeleteByCode(2);
            TItem* rope = rs.Items.AddNew();
            rope->Name = W("Верёвка");
            rope->Price = 1;
            rope->Weight = 4;
            rs.Items.SetCode(rope, 1);
            TSkill* spears = rs.Skills.AddNew();
            spears->Name = W("Копья");
            rs.DodgeSkill = spears->Code;
        });
        expected->Items.LastCode = 2;
        QVERIFY(DiffRuleSets(*expected, saved).empty());
    }

    void ClosingWithConflictsLeftAsksAndEndsWithOne() {
        TMerge m;
        m.Press(0, Qt::Key_1);
        m.e.dialogs->questionAnswers = {false};
        m.e.form->close();
        QVERIFY(m.e.form->isVisible());
        QCOMPARE(m.e.dialogs->questions.size(), 1);
        QCOMPARE(m.e.dialogs->questions.first(),
                 QStringLiteral("Решены не все конфликты (осталось 5). Закрыть редактор? Файл "
                                "останется неслитым."));
        // Closed after all, without saving.
        m.e.dialogs->questionAnswers = {true};
        m.e.dialogs->confirmAnswers = {TDialogs::No};
        m.e.form->close();
        QVERIFY(!m.e.form->isVisible());
        QCOMPARE(m.mode->ExitCode(), 1);
        QVERIFY(!QFile::exists(m.out));
    }

    // git merge with the merge driver of the README leaves the file conflicted; git mergetool
    // with the editor (offscreen) taking theirs for the one conflict settles it, and the commit
    // holds every change of both branches.
    void GitMergeToolSettlesAConflict() {
        QProcess probe;
        probe.start(QStringLiteral("git"), {QStringLiteral("--version")});
        if (!probe.waitForFinished(60000) || probe.exitCode() != 0) QSKIP("git is not installed");
        QTemporaryDir dir;
        const QString repo = dir.filePath(QStringLiteral("repo"));
        QVERIFY(QDir().mkpath(repo));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), dir.path());
        env.insert(QStringLiteral("GIT_CONFIG_NOSYSTEM"), QStringLiteral("1"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("YART_TEST_MERGE"), QStringLiteral("theirs:1"));
        QString output;
        auto git = [&](const QStringList& args) {
            QProcess p;
            p.setWorkingDirectory(repo);
            p.setProcessEnvironment(env);
            p.setProcessChannelMode(QProcess::MergedChannels);
            p.start(QStringLiteral("git"), args);
            p.waitForFinished(60000);
            output = QString::fromUtf8(p.readAll());
            return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        };
        const QString tool = QStringLiteral("'") + QStringLiteral(YART_RULES_BIN) + "'";
        const QString editor = QStringLiteral("'") + QStringLiteral(YART_EDITOR_BIN) + "'";
        QCOMPARE(git({"init", "-q"}), 0);
        for (const QStringList& setting : QList<QStringList>{
                 {"user.name", "Test"},
                 {"user.email", "test@example.org"},
                 {"merge.yart-rules.driver", tool + " merge %O %A %B -o %A"},
                 {"mergetool.yart.cmd",
                  editor + " --merge \"$BASE\" \"$LOCAL\" \"$REMOTE\" -o \"$MERGED\""},
                 {"mergetool.yart.trustExitCode", "true"},
                 {"mergetool.keepBackup", "false"}})
            QCOMPARE(git(QStringList{"config"} + setting), 0);
        QFile attributes(repo + QStringLiteral("/.gitattributes"));
        QVERIFY(attributes.open(QIODevice::WriteOnly));
        attributes.write("*.rules merge=yart-rules\n");
        attributes.close();
        const std::string file =
            QFile::encodeName(repo + QStringLiteral("/set.rules")).toStdString();
        auto commit = [&](const std::function<void(TRuleSet&)>& edit, const char* message) {
            Edited(edit)->SaveToFile(file);
            QCOMPARE(git({"add", "set.rules", ".gitattributes"}), 0);
            QCOMPARE(git({"commit", "-q", "-m", message}), 0);
        };
        commit([](TRuleSet&) {}, "base");
        QCOMPARE(git({"checkout", "-q", "-b", "theirs"}), 0);
        auto theirs = [](TRuleSet& rs) {
            rs.Weapons.GetByIndex(0)->Price = 200;
            rs.Items.GetByIndex(1)->Price = 5;
        };
        commit(theirs, "theirs");
        QCOMPARE(git({"checkout", "-q", "-b", "ours", "HEAD~1"}), 0);
        commit([](TRuleSet& rs) { rs.Weapons.GetByIndex(0)->Price = 175; }, "ours");

        QVERIFY(git({"merge", "--no-edit", "theirs"}) != 0);
        QVERIFY2(output.contains(QStringLiteral("! Weapons 1 \"Меч\": Price: base 10, ours 175, "
                                                "theirs 200")),
                 qPrintable(output));
        QCOMPARE(git({"mergetool", "--tool=yart", "--no-prompt", "set.rules"}), 0);
        QCOMPARE(git({"commit", "-q", "--no-edit"}), 0);

        // The commit holds theirs' price at the conflict and theirs' clean change.
        Edited(theirs)->SaveToFile(QFile::encodeName(dir.filePath("expected.rules")).toStdString());
        QProcess show;
        show.setWorkingDirectory(repo);
        show.setProcessEnvironment(env);
        show.setStandardOutputFile(dir.filePath(QStringLiteral("committed.rules")));
        show.start(QStringLiteral("git"), {"show", "HEAD:set.rules"});
        QVERIFY(show.waitForFinished(60000));
        QProcess rules;
        rules.start(QStringLiteral(YART_RULES_BIN),
                    {QStringLiteral("diff"), dir.filePath(QStringLiteral("expected.rules")),
                     dir.filePath(QStringLiteral("committed.rules"))});
        QVERIFY(rules.waitForFinished(60000));
        QCOMPARE(QString::fromUtf8(rules.readAllStandardOutput()), QString());
        QCOMPARE(rules.exitCode(), 0);
        QCOMPARE(git({"status", "--porcelain"}), 0);
        QCOMPARE(output, QString());
    }
};

}  // namespace

QTEST_MAIN(MergeViewTest)
#include "merge_view_test.moc"
