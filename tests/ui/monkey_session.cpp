// One seeded session of the editor: the table of actions, the invariants checked after each step
// and at the end, and the window, recovery and files a session runs with.
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QUndoStack>
#include <set>

#include "monkey.h"
#include "uEditorTestKit.h"
#include "uFindPanel.h"
#include "uNavigation.h"
#include "uProblemCount.h"
#include "uRecovery.h"
#include "uReferences.h"
#include "uRuleDocument.h"
#include "uRuleTree.h"
#include "uValidateForm.h"
#include "uValidation.h"
#include "uWhereUsed.h"

namespace {

// A file that cannot be opened reads as empty, the same as an empty file, so a save that left
// nothing on disk shows up as a difference when the result is compared with the set's bytes.
std::string ReadBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}

// A short, stable tag of a set's bytes, for the step list and the soak's log.
QString Tag(const std::string& bytes) {
    // Each byte is mixed in by an exclusive or and a multiplication that wraps at 64 bits, so the
    // order of the bytes counts. The tag serves only the log and the failure texts; the checks
    // compare the whole bytes. It is printed in hexadecimal without leading zeros, so its length
    // varies.
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : bytes)
        h = (h ^ c) * 1099511628211ull;
    return QString::number(h, 16);
}

// The monkey's rule set: the tests' sample set with references between its elements, so that
// deletes, where-used and following have something to find.
std::unique_ptr<TRuleSet> MonkeySet() {
    using namespace sample;
    auto rs = SampleSet();
    TSkill* swords = rs->Skills.FindByCode(kSwords);
    // The formula given to the agility attribute below, "Mech*2", names the skill by this
    // identifier, so the set also holds a reference made by name and not only by code.
    swords->Ident = "Mech";
    TWeapon* sword = rs->Weapons.GetByIndex(0);
    TPerk* prize = nullptr;
    TWeaponAttack attack;
    attack.Skill = kSwords;
    attack.CritTable = rs->CritTables.GetByIndex(0)->Code;
    sword->Attacks.push_back(attack);
    rs->ArmorSkill = kSwords;
    rs->NaturalHand = sword->Code;
    rs->Attributes.FindByCode(kAgility)->Formula = "Mech*2";
    TPerk* feature = rs->Perks.AddNew();
    feature->Name = W("Ярость");
    feature->Group = pgClassFeature;
    rs->Classes.GetByIndex(0)->Perk = feature->Code;
    TSpell* fireball = rs->Spells.GetByIndex(0);
    fireball->SkillGroup = kMagic;
    fireball->AddDemand(rs->Skills.GetByIndex(1)->Code, 3);
    fireball->AddDemand(rs->Skills.GetByIndex(2)->Code, 2);
    prize = rs->Perks.GetByIndex(0);
    prize->AddChange(ckAttributeChange, kStrength, 2);
    prize->AddChange(ckSkillChange, kSwords, 1);
    rs->Classes.GetByIndex(0)->AddSkills(kCombat, 2);
    // The set is handed over as unmodified, however it was put together, so that the session
    // starts with the modified mark off and StartOver can take these bytes as clean.
    rs->Modified = false;
    return rs;
}

// The same with references to elements that are not there, as a file made elsewhere may hold:
// the validation's repair, the counter and the deletes meet them.
std::unique_ptr<TRuleSet> DeadReferenceSet() {
    auto rs = MonkeySet();
    rs->Races.GetByIndex(0)->Skills.SkillGroup = 77;
    rs->Spells.GetByIndex(0)->AddDemand(88, 1);
    // The index 0 exists because MonkeySet has already pushed an attack onto this weapon.
    rs->Weapons.GetByIndex(0)->Attacks[0].CritTable = 99;
    rs->DodgeSkill = 66;
    rs->Perks.GetByIndex(0)->AddChange(ckSkillChange, 55, 1);
    rs->Modified = false;
    return rs;
}

// Cyrillic and Latin letters, a space, digits and arithmetic signs are drawn alike, so whatever
// field DoType picks, a name or a formula, gets input that may or may not make sense there.
const QString kLetters = QStringLiteral("абвгдеёжзийклмнопрстуфхцчшщъыьэюяABCxyz 0123456789-*+()");

// Gives 1 to most letters: with most = 6, Below gives 0 to 5 and the text has 1 to 6. A most of
// zero or less still gives one letter, so the result is never empty.
QString RandomText(TMonkeyRng& rng, int most) {
    QString text;
    const int n = 1 + rng.Below(most);
    for (int i = 0; i < n; ++i)
        text += kLetters[rng.Below(static_cast<int>(kLetters.size()))];
    return text;
}

// Finds the widgets of a type under the area that a user could reach: not hidden within the
// window, enabled, and in the same window. The last test drops children that are windows of their
// own, such as a popup. The actions pick by index from this list, so a replay needs it to come out
// in the same order.
template <class T>
QList<T*> Usable(QWidget* area) {
    QList<T*> found;
    for (T* w : area->findChildren<T*>())
        if (w->isVisibleTo(area->window()) && w->isEnabled() && w->window() == area->window())
            found << w;
    return found;
}

}  // namespace

// The window under test with its dialogs, recovery and files, and the checks of its state.
class TMonkey {
  public:
    // Members are destroyed in the reverse of their order of declaration, so without this reset
    // temp_ would remove the folder while the window still lived. The slots connected in Start
    // also use seen_ and writes_, which are declared after editor and would be gone before it.
    ~TMonkey() { editor.reset(); }  // the window and its recovery before their folder
    explicit TMonkey(const TMonkeyOptions& options) : options_(options) {
        if (options_.Folder.isEmpty()) {
            temp_ = std::make_unique<QTemporaryDir>();
            folder_ = temp_->path();
        } else {
            folder_ = options_.Folder;
        }
        // Makes the missing parent folders as well, so a folder given in the options need not
        // exist yet.
        QDir().mkpath(folder_ + QStringLiteral("/recovery"));
    }

    // A fresh window on the monkey's set (or, for the soak, the set it finds to recover).
    void Start(bool offerRecovery, bool deadReferences) {
        // The set is put in place before the window is made, so the window comes up on it. The
        // recovery, the slots and the delays follow, and StartOver comes last because a recovered
        // set may have replaced this one.
        ResetRuleSet(deadReferences ? DeadReferenceSet() : MonkeySet());
        editor = std::make_unique<TEditor>();
        editor->form->resize(1200, 950);
        editor->form->activateWindow();
        if (!QTest::qWaitForWindowActive(editor->form.get())) qWarning("the window is not active");
        recovery = new TRecovery(Doc(), folder_ + QStringLiteral("/recovery"), editor->form.get());
        QObject::connect(recovery, &TRecovery::Written, editor->form.get(),
                         [this](const QString& path) { OnWritten(path); });
        // Every state the set passes through, for the recovery file written in a step.
        QObject::connect(&Doc(), &TRuleDocument::Changed, editor->form.get(), [this] {
            // An action such as three clicks on undo passes through several sets, and a recovery
            // write may fall on any of them. Recording only the set at the end of the step would
            // make a proper write look wrong in CheckRecoveryFile.
            seen_.insert(Bytes());
            Log(QStringLiteral("held %1 %2").arg(Tag(Bytes())).arg(Doc().Modified() ? 1 : 0));
        });
        if (offerRecovery) {
            // The answer is laid ready before the offer, since the question is asked inside the
            // call. It is cleared afterwards, because an offer that asked nothing would leave it
            // to answer some later prompt.
            editor->dialogs->confirmAnswers = {TDialogs::Yes};
            const bool recovered = recovery->OfferRecovery(*editor->dialogs, editor->form.get());
            Log(QStringLiteral("recovered %1").arg(recovered ? Tag(Bytes()) : QStringLiteral("-")));
            editor->dialogs->confirmAnswers.clear();
        }
        recovery->SetIntervals(40, 5);
        editor->form->Problems()->SetDelay(1);
        // The commit after a pause is put out of reach, so typed text stays pending from step to
        // step until something commits it. DoPause shortens the delay for the length of its own
        // step only.
        editor->form->SetIdleCommitDelay(kNoIdle);
        StartOver();
    }

    TRuleDocument& Doc() const { return editor->form->Document(); }
    bool Known() const { return options_.Known; }
    TRuleEditForm& Form() const { return *editor->form; }
    TScriptedDialogs& Dialogs() const { return *editor->dialogs; }
    // Writes out the whole set as it is held now. Text typed but not yet committed is not in it,
    // so callers that need it there call Flush first.
    std::string Bytes() const { return Doc().Set().SaveToBytes(); }
    // The saving actions pass 0 to 2, so a session has three files at most, and later saves write
    // over earlier ones.
    QString File(int n) const { return folder_ + QStringLiteral("/набор %1.rules").arg(n); }
    // The files saved so far, to open.
    QStringList saved;

    // After a new set came (open, recovery): the history starts here.
    void StartOver() {
        // Undoing every step must lead back to startBytes_, which CheckEnd tests. A set that is
        // modified from the start, as a recovered one may be, leaves clean_ empty: then no
        // unmodified state is accepted until a save fills it.
        startBytes_ = Bytes();
        clean_.clear();
        if (!Doc().Modified()) clean_.insert(startBytes_);
        seen_ = {startBytes_};
    }
    // After a save: the bytes of the file are those of the set.
    void Saved() {
        // The old contents of clean_ are replaced, not added to: a set equal to an earlier save
        // but not to the last one has to be marked modified.
        clean_ = {Bytes()};
        seen_.insert(Bytes());
    }
    // Whether a set not marked modified may have these bytes: those saved (or opened), or those
    // with the references that name nothing repaired (a repair alone is no change).
    bool Clean(const std::string& bytes) const {
        // The exact bytes are tried first, and only then is each clean set loaded, repaired and
        // compared. Example: a file opened with a race naming skill group 77 may be repaired by
        // the validation and still count as unmodified. It works one way only: when the repaired
        // set was saved, the unrepaired one is not clean.
        if (clean_.count(bytes)) return true;
        for (const std::string& was : clean_) {
            TRuleSet repaired;
            // Validate changes the set it is given, so it works on a copy loaded from the bytes,
            // and the document stays as it was. Bytes that do not load cannot vouch for anything
            // and are passed over.
            if (!repaired.LoadFromBytes(was, true)) continue;
            Validate(repaired, nullptr);
            if (repaired.SaveToBytes() == bytes) return true;
        }
        return false;
    }

    // Each line goes out by a write of its own, with no buffer in this process, so the lines
    // logged before the process is killed are not lost with it. With no descriptor (-1) nothing is
    // logged, and a failed write does not stop the session.
    void Log(const QString& line) {
        if (options_.LogFd < 0) return;
        const QByteArray text = (line + QLatin1Char('\n')).toUtf8();
        if (::write(options_.LogFd, text.constData(), static_cast<size_t>(text.size())) < 0) return;
    }

    // Lets the window's timers run: the problem count settles, a recovery write under way ends.
    void Settle() {
        // Has to run between an action and Check, which compares the counter and the recovery file
        // as finished results. The events are processed once more at the end, so that what the
        // writer queued is delivered before the check.
        QApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        // The wait is bounded at ten seconds. A count still pending after that is left so, and
        // Check reports it as one that never settles, instead of the session hanging.
        while (Form().Problems()->Pending() && clock.elapsed() < 10'000) {
            QTest::qWait(1);
        }
        recovery->WaitForWriter();
        QApplication::processEvents();
    }

    // The checks after a step; empty when all hold.
    QString Check(bool historyStep);
    // The checks at the end of a session.
    QString CheckEnd();

    std::unique_ptr<TEditor> editor;
    // Made in Start and handed the window, which it goes with, so it is not deleted here and is
    // valid only from Start until editor is reset.
    TRecovery* recovery = nullptr;
    // A fault an action saw itself, reported with the checks after the step.
    void Fail(const QString& failure) {
        // Only the first failure is kept, as later ones in the same step may merely follow from
        // it.
        if (written.isEmpty()) written = failure;
    }
    // Check returns this text before it looks at anything else. Nothing clears it, since the
    // session ends with the first failure.
    QString written;
    // A delay far longer than a session waits anywhere, used to keep the idle commit from firing.
    static constexpr int kNoIdle = 3'600'000;

  private:
    // A write is checked with the file when the step is done: the set of one of the moments of
    // the step (a newer write may have replaced it, a save removed it since).
    void OnWritten(const QString&) { ++writes_; }
    // Tests the file in three stages: it parses, its set loads and saves to the same bytes, and
    // those bytes are a state recorded in seen_. That set has to be complete by then, which is why
    // Check adds the current bytes before calling this.
    QString CheckRecoveryFile() {
        const QString path = recovery->FilePath();
        // With no write since the last test there is nothing new to look at, and a save may have
        // removed the file after it was written. In that second case writes_ keeps its value, so
        // the next file found is still tested.
        if (writes_ == 0 || !QFile::exists(path)) return {};
        writes_ = 0;
        TRecoveryData data;
        if (!ParseRecoveryFile(ReadBytes(path), &data))
            return QStringLiteral("the recovery file does not read back");
        TRuleSet loaded;
        if (!loaded.LoadFromBytes(data.Bytes, true) || loaded.SaveToBytes() != data.Bytes)
            return QStringLiteral("the recovery file does not load to its own bytes");
        if (!seen_.count(data.Bytes))
            return QStringLiteral(
                       "the recovery file holds a set the document did not hold in the "
                       "step (%1)")
                .arg(Tag(data.Bytes));
        Log(QStringLiteral("written %1").arg(Tag(data.Bytes)));
        return {};
    }

    QString CheckTree() const;
    QString CheckPanel();
    QString CheckWhereUsed() const;

    TMonkeyOptions options_;
    std::unique_ptr<QTemporaryDir> temp_;
    QString folder_;
    // Set by StartOver and compared in CheckEnd, so it moves on whenever an opened file replaces
    // the set and starts a new history.
    std::string startBytes_;
    std::set<std::string> clean_;  // the bytes the set may have while it is not modified
    std::set<std::string> seen_;   // the states of this step (and the one before)
    // Empty until the first check has passed, which Check uses to skip the comparison with a state
    // before it.
    std::string last_;             // the bytes at the last check
    // Together with last_ this is the base line for the next step: it tells whether the history
    // has grown since the last check.
    int lastIndex_ = 0;
    int writes_ = 0;
};

namespace {

// Both trees alike, node by node: the value each carries, its text and its children.
QString SameTree(const QAbstractItemModel& shown, const QAbstractItemModel& fresh,
                 const QModelIndex& a, const QModelIndex& b, const QModelIndex& typing) {
    // Walks both models in step and returns the first difference it meets, depth first, or an
    // empty text. The row counts are compared before the children, so each row looked up exists in
    // both trees. Invalid indexes for a and b stand for the roots.
    const int rows = shown.rowCount(a);
    if (rows != fresh.rowCount(b))
        return QStringLiteral("«%1» shows %2 nodes, the set has %3")
            .arg(a.data().toString())
            .arg(rows)
            .arg(fresh.rowCount(b));
    for (int row = 0; row < rows; ++row) {
        const QModelIndex x = shown.index(row, 0, a), y = fresh.index(row, 0, b);
        if (TRuleTreeModel::Value(x) != TRuleTreeModel::Value(y))
            return QStringLiteral("node %1 of «%2» carries %3, the set's element there has %4")
                .arg(row)
                .arg(a.data().toString())
                .arg(TRuleTreeModel::Value(x))
                .arg(TRuleTreeModel::Value(y));
        // The node being typed into may already read differently from the stored set, so its text
        // is not compared. Its value and its children still are.
        if (x != typing && x.data().toString() != y.data().toString())
            return QStringLiteral("node %1 of «%2» reads «%3», the set has «%4»")
                .arg(row)
                .arg(a.data().toString(), x.data().toString(), y.data().toString());
        QString inner = SameTree(shown, fresh, x, y, typing);
        if (!inner.isEmpty()) return inner;
    }
    return {};
}

}  // namespace

QString TMonkey::CheckTree() const {
    // A second model is built from nothing out of the document's set and compared with the one on
    // screen, which was updated edit by edit. A node that some update missed, left behind or put
    // in the wrong place shows as a difference.
    TRuleTreeModel fresh(Doc());
    fresh.Build(Doc().Set());
    const QModelIndex typing = Doc().Pending() ? Form().Tree()->currentIndex() : QModelIndex();
    return SameTree(*Form().TreeModel(), fresh, {}, {}, typing);
}

// The panels show what the element holds: storing them unchanged makes no step.
QString TMonkey::CheckPanel() {
    // With edits pending, the Flush below would store the user's text and make a real step, so the
    // check waits for a step that ends with nothing pending.
    if (Doc().Pending()) return {};
    const std::string before = Bytes();
    const int index = Doc().History().index();
    const QModelIndex node = Form().Tree()->currentIndex();
    // Nodes that stand for no element give null and have no name to compare, but they still go
    // through the storing test below.
    if (const TAtom* element = Form().TreeModel()->Element(node)) {
        const auto* name = Form().findChild<QLineEdit*>(QStringLiteral("ceName"));
        if (name && name->isVisible() && name->text() != ToQt(element->Name))
            return QStringLiteral("the panel shows the name «%1», the element holds «%2»")
                .arg(name->text(), ToQt(element->Name));
    }
    // Marking the document as pending makes Flush store the panels although nothing was typed.
    // ClearPending takes away a mark that may be left, so the check does not itself leave the
    // document waiting for a commit.
    Doc().MarkPending();
    Doc().Flush();
    Doc().ClearPending();
    // Both are compared, because a step might be pushed that leaves the bytes alone, and the bytes
    // might change without a step.
    if (Doc().History().index() != index || Bytes() != before)
        return QStringLiteral(
                   "the panels of «%1» do not show what it holds: storing them unchanged "
                   "made the step «%2»")
            .arg(node.data().toString(), Doc().History().undoText());
    return {};
}

// Compares the texts in order, so a usage that is missing, doubled or out of place fails alike.
// For a node that is no element of a list, usages stays empty and the panel has to be empty too. A
// hidden panel is not checked.
QString TMonkey::CheckWhereUsed() const {
    const TWhereUsedPanel* panel = Form().WhereUsedPanel();
    if (!panel->isVisible()) return {};
    const TElementRef target = Form().TreeModel()->RefOf(Form().Tree()->currentIndex());
    std::vector<TUsage> usages;
    if (IsElementList(target.List) && Doc().Element(target))
        usages = FindUsages(Doc().Set(), target);
    const QAbstractItemModel* shown = panel->List()->model();
    QStringList expected, listed;
    for (const TUsage& usage : usages)
        expected << UsageText(Doc().Set(), usage);
    for (int row = 0; row < shown->rowCount(); ++row)
        listed << shown->index(row, 0).data().toString();
    if (expected != listed)
        return QStringLiteral(
                   "the panel «Где используется» lists [%1] for «%2», its references are [%3]")
            .arg(listed.join(QStringLiteral("; ")), Form().Tree()->currentIndex().data().toString(),
                 expected.join(QStringLiteral("; ")));
    return {};
}

// Runs the checks after Settle and stops at the first that fails. The bytes are taken once and
// used to the end: CheckPanel does store the panels in between, but it reports a failure if that
// changes them. The base line for the next step moves on only when everything held.
QString TMonkey::Check(bool historyStep) {
    if (!written.isEmpty()) return written;
    const std::string bytes = Bytes();
    seen_.insert(bytes);
    if (QString failure = CheckRecoveryFile(); !failure.isEmpty()) return failure;
    // The set as saved loads again to the same bytes.
    {
        TRuleSet loaded;
        if (!loaded.LoadFromBytes(bytes, true))
            return QStringLiteral("the set's bytes do not load");
        if (loaded.SaveToBytes() != bytes)
            return QStringLiteral("the set's bytes load to a set that saves other bytes");
    }
    // A new step on the history changes the set.
    const int index = Doc().History().index();
    // A new step leaves the index higher than before and at the top of the history: from 4 of 4 to
    // 5 of 5. A redo may end at the top as well, which is why history steps are left out. Edits
    // still pending are not in the bytes yet, so no verdict is given then.
    if (!historyStep && index > lastIndex_ && index == Doc().History().count() &&
        !Doc().Pending() && bytes == last_ && !last_.empty())
        return QStringLiteral("the step «%1» changed nothing").arg(Doc().History().undoText());
    QString failure = CheckTree();
    if (failure.isEmpty()) failure = CheckPanel();
    if (failure.isEmpty()) failure = CheckWhereUsed();
    if (!failure.isEmpty()) return failure;
    // The counter: the faults the validation reports once its reference check has cleared the
    // dead references.
    const int64_t expected = CountProblems(Doc().Set()).Faults;
    // Still pending here means that Settle ran out of its ten seconds.
    if (Form().Problems()->Pending()) return QStringLiteral("the problem count never settles");
    if (Form().Problems()->Count() != expected)
        return QStringLiteral("the counter shows %1 problems, CountProblems finds %2")
            .arg(Form().Problems()->Count())
            .arg(expected);
    // The number and the label are compared separately, since the count may be right while the
    // text on the button is out of date.
    const auto* counter = Form().findChild<QToolButton*>(QStringLiteral("lbProblems"));
    if (counter->text() != TProblemCounter::Text(expected))
        return QStringLiteral("the counter reads «%1»").arg(counter->text());
    // The modified mark: a set not marked is the one last saved (or opened).
    if (!Doc().Modified() && !Clean(bytes))
        return QStringLiteral("the set is not marked modified, but differs from the last save");
    // Fails both ways: for a mark in the caption of an unmodified set, and for a modified set
    // without one.
    if (Doc().Modified() != Form().windowTitle().contains(QStringLiteral("[*")))
        return QStringLiteral("the caption «%1» and the modified mark disagree")
            .arg(Form().windowTitle());
    // No recovery file is left for a set with nothing to recover.
    if (!Doc().Modified() && QFile::exists(recovery->FilePath()))
        return QStringLiteral("a recovery file is left while the set is saved");
    last_ = bytes;
    lastIndex_ = Doc().History().index();
    // The state at the end of this step is kept, as a recovery write during the next one may still
    // hold it.
    seen_ = {bytes};
    Log(QStringLiteral("state %1 %2").arg(Tag(bytes)).arg(Doc().Modified() ? 1 : 0));
    return {};
}

// Takes the history back to its start and forward again, comparing the bytes at both ends. The
// Flush comes first, so that text still pending becomes a step of its own and is part of the bytes
// kept as the end.
QString TMonkey::CheckEnd() {
    Doc().Flush();
    Settle();
    const std::string end = Bytes();
    QUndoStack& history = Doc().History();
    // The undos are counted because the session may end with steps left to redo. Ending at 5 of 7,
    // it undoes 5 and redoes 5; redoing as far as possible would run on to 7 and miss the bytes of
    // the end.
    int undone = 0;
    for (; history.canUndo(); ++undone)
        Doc().Undo();
    Settle();
    if (Bytes() != startBytes_)
        return QStringLiteral("undoing every step does not give back the bytes of the start");
    QString failure = CheckTree();
    if (!failure.isEmpty()) return QStringLiteral("after undoing every step: ") + failure;
    for (int i = 0; i < undone; ++i)
        Doc().Redo();
    Settle();
    if (Bytes() != end)
        return QStringLiteral("redoing every step does not give the bytes of the end");
    // Passed as a history step, because the redos may raise the index to the top of the history
    // without any new step having been made.
    failure = Check(true);
    if (!failure.isEmpty()) return QStringLiteral("after redoing every step: ") + failure;
    return {};
}

// ---- the actions -------------------------------------------------------------------------------

namespace {

// The actions look for fields, lists and buttons below this widget. The find panel's own widgets
// can turn up there too, which is what InFind is for.
QWidget* Panels(TMonkey& m) {
    return m.Form().centralWidget();
}

bool InFind(TMonkey& m, const QWidget* w) {
    return m.Form().FindPanel()->isAncestorOf(w);
}

// A key as the user presses it: the window active, the key to the widget with the focus.
void Press(TMonkey& m, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    m.Form().activateWindow();
    // Sending the key to the focused widget lets a field deal with it before the window does,
    // which DoUndoKeys depends on. Without any focus the window itself gets the key.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : &m.Form();
    QTest::keyClick(target, key, modifiers);
}

// Every node of the tree, depth first.
void AllNodes(const QAbstractItemModel& model, const QModelIndex& parent, QModelIndexList& out) {
    // Each parent comes before its children. It walks the model and not the view, so nodes under a
    // collapsed branch are found as well.
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex child = model.index(row, 0, parent);
        out << child;
        AllNodes(model, child, out);
    }
}

QString DoSelect(TMonkey& m, TMonkeyRng& rng) {
    QModelIndexList nodes;
    AllNodes(*m.Form().TreeModel(), {}, nodes);
    if (rng.Chance(30)) {
        // With the keys, from where the tree is.
        m.Form().Tree()->setFocus();
        const Qt::Key keys[] = {Qt::Key_Down, Qt::Key_Up, Qt::Key_Right, Qt::Key_Left};
        const Qt::Key key = keys[rng.Below(4)];
        QTest::keyClick(m.Form().Tree(), key);
        return QStringLiteral("key %1 on the tree to «%2»")
            .arg(int(key), 0, 16)
            .arg(m.Form().Tree()->currentIndex().data().toString());
    }
    // For an empty list, value gives an invalid index where the index operator would read out of
    // range.
    const QModelIndex node = nodes.value(rng.Below(static_cast<int>(nodes.size())));
    m.Form().SelectNode(node);
    // In the other half of the cases the focus stays where the selection left it, so that later
    // key presses start from different places.
    if (rng.Chance(50)) m.Form().Tree()->setFocus();
    return QStringLiteral("select «%1»").arg(node.data().toString());
}

QString DoType(TMonkey& m, TMonkeyRng& rng) {
    QList<QWidget*> fields;
    // The find box is left to DoFind, and the line edit inside an editable combo box is skipped,
    // since it belongs to the list that DoChoose works on.
    for (QLineEdit* e : Usable<QLineEdit>(Panels(m)))
        if (!e->isReadOnly() && !InFind(m, e) && !qobject_cast<QComboBox*>(e->parentWidget()))
            fields << e;
    for (QPlainTextEdit* e : Usable<QPlainTextEdit>(Panels(m)))
        if (!e->isReadOnly()) fields << e;
    if (fields.isEmpty()) return QStringLiteral("type: no field");
    QWidget* field = fields[rng.Below(static_cast<int>(fields.size()))];
    field->setFocus();
    QString how;
    // With «Mech» in a one-line field and the text "x1", the three ways give "x1", "Mechx1" and
    // "Mecx1". Nothing is committed here, so the edit can still be pending when the checks run.
    switch (rng.Below(3)) {
        case 0:
            QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);  // over the old text
            how = QStringLiteral("over");
            break;
        case 1:
            QTest::keyClick(field, Qt::Key_End);
            how = QStringLiteral("after");
            break;
        default:
            QTest::keyClick(field, Qt::Key_End);
            QTest::keyClick(field, Qt::Key_Backspace);
            how = QStringLiteral("backspace, then");
    }
    const QString text = RandomText(rng, 6);
    TypeText(field, text);
    return QStringLiteral("type %1 «%2» into %3").arg(how, text, field->objectName());
}

QString DoChoose(TMonkey& m, TMonkeyRng& rng) {
    QList<QComboBox*> boxes;
    for (QComboBox* c : Usable<QComboBox>(Panels(m)))
        if (c->count() > 0) boxes << c;
    if (boxes.isEmpty()) return QStringLiteral("choose: no list");
    QComboBox* box = boxes[rng.Below(static_cast<int>(boxes.size()))];
    box->setFocus();
    // Key presses go through the same path as a user's choice, which setting the index from code
    // does not: that would not emit the activated signal. At either end of the list a press may
    // leave the choice as it is.
    const int presses = 1 + rng.Below(3);
    const Qt::Key key = rng.Chance(50) ? Qt::Key_Down : Qt::Key_Up;
    for (int i = 0; i < presses; ++i)
        QTest::keyClick(box, key);
    return QStringLiteral("choose in %1 «%2»").arg(box->objectName(), box->currentText());
}

QString DoTick(TMonkey& m, TMonkeyRng& rng) {
    QList<QAbstractButton*> boxes;
    // Push buttons are buttons too, but they are left to DoSubEditor.
    for (QAbstractButton* b : Usable<QAbstractButton>(Panels(m)))
        if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b)) boxes << b;
    if (boxes.isEmpty()) return QStringLiteral("tick: no box");
    QAbstractButton* box = boxes[rng.Below(static_cast<int>(boxes.size()))];
    QTest::mouseClick(box, Qt::LeftButton);
    return QStringLiteral("click %1 «%2»").arg(box->objectName(), box->text());
}

// The sub-editors: their buttons (add or delete an attack, a change) and their lists of rows.
QString DoSubEditor(TMonkey& m, TMonkeyRng& rng) {
    // Four times in ten a row of a list is clicked, and the buttons get the rest. They also get
    // the cases where no list with rows can be used, so the step still does something.
    if (rng.Chance(40)) {
        QList<QListWidget*> lists;
        for (QListWidget* l : Usable<QListWidget>(Panels(m)))
            if (l->count() > 0 && !InFind(m, l)) lists << l;
        if (!lists.isEmpty()) {
            QListWidget* list = lists[rng.Below(static_cast<int>(lists.size()))];
            const int row = rng.Below(list->count());
            // The item's rectangle is in the coordinates of the viewport, so the click has to go
            // to the viewport and not to the list around it.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(list->item(row)).center());
            return QStringLiteral("row %1 of %2").arg(row).arg(list->objectName());
        }
    }
    const QList<QPushButton*> buttons = Usable<QPushButton>(Panels(m));
    if (buttons.isEmpty()) return QStringLiteral("sub-editor: no button");
    QPushButton* button = buttons[rng.Below(static_cast<int>(buttons.size()))];
    QTest::mouseClick(button, Qt::LeftButton);
    return QStringLiteral("press «%1»").arg(button->text());
}

// A number typed into a cell of a grid, as F2, the digits and Enter.
QString DoGrid(TMonkey& m, TMonkeyRng& rng) {
    QList<QTableView*> grids;
    for (QTableView* g : Usable<QTableView>(Panels(m)))
        if (g->model() && g->model()->rowCount() > 0 && g->model()->columnCount() > 1) grids << g;
    if (grids.isEmpty()) return QStringLiteral("grid: none");
    QTableView* grid = grids[rng.Below(static_cast<int>(grids.size()))];
    const int row = rng.Below(grid->model()->rowCount());
    // Only the last column is edited, and grids with a single column were left out above.
    const int column = grid->model()->columnCount() - 1;
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(row, column));
    QTest::keyClick(grid, Qt::Key_F2);
    // The cell's editor takes the focus when F2 opens it. If the focus is still on the grid, no
    // editor was opened; then nothing is typed and the step reports an empty text.
    QWidget* editor = QApplication::focusWidget();
    QString text;
    if (editor && editor != grid) {
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        // Gives -3 to 26, so negative numbers and zero are tried along with ordinary ones.
        text = QString::number(rng.Below(30) - 3);
        TypeText(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
    }
    return QStringLiteral("cell %1 of %2: «%3»").arg(row).arg(grid->objectName(), text);
}

QString DoAdd(TMonkey& m, TMonkeyRng& rng) {
    // The key and the button are two ways to the same command, and both are kept in play.
    if (rng.Chance(50)) {
        m.Form().Tree()->setFocus();
        QTest::keyClick(m.Form().Tree(), Qt::Key_Insert);
        return QStringLiteral("Insert on the tree");
    }
    m.editor->Click("sbAdd");
    return QStringLiteral("add");
}

// The references naming nothing.
int64_t DeadReferences(TMonkey& m) {
    return CountProblems(m.Doc().Set()).DeadReferences;
}

QString DoDelete(TMonkey& m, TMonkeyRng& rng) {
    const bool yes = rng.Chance(85);
    // The answer must be there before the key or the click, because the warning is asked while
    // that call runs. About one delete in seven is refused.
    m.Dialogs().warningAnswers = {yes};
    const QString node = m.Form().Tree()->currentIndex().data().toString();
    // The count before is needed because the set may hold dead references from the start. With 3
    // before, 3 or fewer afterwards is fine, and 4 means that this delete left one behind.
    const int64_t deadBefore = DeadReferences(m);
    if (rng.Chance(50)) {
        m.Form().Tree()->setFocus();
        QTest::keyClick(m.Form().Tree(), Qt::Key_Delete);
    } else {
        m.editor->Click("sbDelete");
    }
    // A delete clears the references to what goes: it leaves no reference naming nothing.
    const int64_t dead = DeadReferences(m);
    if (dead > deadBefore)
        m.Fail(QStringLiteral("the delete left %1 references naming nothing, %2 before it")
                   .arg(dead)
                   .arg(deadBefore));
    return QStringLiteral("delete «%1», answered %2").arg(node, yes ? "yes" : "no");
}

QString DoDuplicate(TMonkey& m, TMonkeyRng&) {
    m.editor->Click("sbDuplicate");
    return QStringLiteral("duplicate");
}

QString DoUndo(TMonkey& m, TMonkeyRng& rng) {
    // One to four clicks, which may be more than there are steps to undo, so the start of the
    // history is reached as well.
    const int n = 1 + rng.Below(4);
    for (int i = 0; i < n; ++i)
        m.editor->Click("sbUndo");
    return QStringLiteral("undo ×%1").arg(n);
}

QString DoRedo(TMonkey& m, TMonkeyRng& rng) {
    const int n = 1 + rng.Below(4);
    for (int i = 0; i < n; ++i)
        m.editor->Click("sbRedo");
    return QStringLiteral("redo ×%1").arg(n);
}

// Ctrl+Z and Ctrl+Y where the focus is: a field's own typing first, else the history. Neither
// ever makes a new step of the history.
QString DoUndoKeys(TMonkey& m, TMonkeyRng& rng) {
    const bool undo = rng.Chance(65);
    QWidget* focus = QApplication::focusWidget();
    // Pending text is stored before the history is measured. Otherwise the commit of earlier
    // typing would be counted as a step made by the key.
    m.Doc().Flush();
    const int count = m.Doc().History().count();
    const int index = m.Doc().History().index();
    Press(m, undo ? Qt::Key_Z : Qt::Key_Y, Qt::ControlModifier);
    // Whatever the key changed inside a field is stored now, so that a step it would cause later
    // is already seen by the comparison.
    m.Doc().Flush();
    // From index 4 of 6, Ctrl+Z may end at 4 or lower and Ctrl+Y at 5 or lower, and the count may
    // not pass 6. A higher index or a longer history means that a step was pushed.
    if (m.Doc().History().index() > index + (undo ? 0 : 1) || m.Doc().History().count() > count)
        m.Fail(QStringLiteral("Ctrl+%1 made the new step «%2»")
                   .arg(undo ? 'Z' : 'Y')
                   .arg(m.Doc().History().undoText()));
    return QStringLiteral("Ctrl+%1 in %2")
        .arg(undo ? 'Z' : 'Y')
        .arg(focus ? focus->objectName() : QStringLiteral("-"));
}

// A pause in typing: the edits become a step, the autosave may write.
QString DoPause(TMonkey& m, TMonkeyRng& rng) {
    m.Form().SetIdleCommitDelay(1);
    // Waits 5 to 64 milliseconds with the idle delay cut to 1, then puts the delay back out of
    // reach, so that later steps can again end with text pending.
    QTest::qWait(5 + rng.Below(60));
    m.Form().SetIdleCommitDelay(TMonkey::kNoIdle);
    return QStringLiteral("pause");
}

QString DoFind(TMonkey& m, TMonkeyRng& rng) {
    Press(m, Qt::Key_F, Qt::ControlModifier);
    QLineEdit* box = m.Form().FindPanel()->Box();
    QModelIndexList nodes;
    AllNodes(*m.Form().TreeModel(), {}, nodes);
    QString text = nodes.value(rng.Below(static_cast<int>(nodes.size()))).data().toString();
    // Takes two neighbouring letters. For a text of 5 the start is 0 to 3, so there are always two
    // to take; a text of one or two letters is used whole.
    if (text.size() > 2) text = text.mid(rng.Below(static_cast<int>(text.size()) - 1), 2);
    if (rng.Chance(15)) text = QString::number(rng.Below(400));
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    TypeText(box, text);
    QListWidget* results = m.Form().FindPanel()->Results();
    // The panel is left in one of three ways: Escape in a fifth of the cases, a click on a result
    // in about half of the rest if there are any, and Enter otherwise.
    if (rng.Chance(20)) {
        QTest::keyClick(box, Qt::Key_Escape);
        return QStringLiteral("find «%1», Escape").arg(text);
    }
    if (results->count() > 0 && rng.Chance(50)) {
        const int row = rng.Below(results->count());
        QTest::mouseClick(results->viewport(), Qt::LeftButton, {},
                          results->visualItemRect(results->item(row)).center());
        return QStringLiteral("find «%1», result %2").arg(text).arg(row);
    }
    QTest::keyClick(box, Qt::Key_Return);
    return QStringLiteral("find «%1», Enter").arg(text);
}

QString DoFollow(TMonkey& m, TMonkeyRng& rng) {
    QList<QComboBox*> boxes;
    // Only lists whose current choice stands for an element are kept, as Ctrl+click elsewhere
    // would have nowhere to go.
    for (QComboBox* c : Usable<QComboBox>(Panels(m)))
        if (ChosenElement(m.Doc(), c).IsValid()) boxes << c;
    if (boxes.isEmpty()) return QStringLiteral("follow: nothing to follow");
    QComboBox* box = boxes[rng.Below(static_cast<int>(boxes.size()))];
    QTest::mouseClick(box, Qt::LeftButton, Qt::ControlModifier);
    return QStringLiteral("Ctrl+click %1 «%2»").arg(box->objectName(), box->currentText());
}

QString DoBack(TMonkey& m, TMonkeyRng&) {
    Press(m, Qt::Key_Left, Qt::AltModifier);
    return QStringLiteral("Alt+Left");
}

QString DoWhereUsed(TMonkey& m, TMonkeyRng& rng) {
    TWhereUsedPanel* panel = m.Form().WhereUsedPanel();
    if (panel->isVisible() && rng.Chance(20)) {
        panel->hide();
        return QStringLiteral("close «Где используется»");
    }
    if (panel->isVisible() && panel->List()->model()->rowCount() > 0 && rng.Chance(50)) {
        QListView* list = panel->List();
        const int row = rng.Below(list->model()->rowCount());
        const QModelIndex index = list->model()->index(row, 0);
        // An entry outside the visible part has a rectangle outside the viewport, where the clicks
        // would miss it.
        list->scrollTo(index);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
        // A double click from a user begins with a single one, so both are sent. The rectangle is
        // asked for again because the first click may have moved the list.
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(index).center());
        return QStringLiteral("where-used entry %1").arg(row);
    }
    m.editor->Click("sbWhereUsed");
    return QStringLiteral("where used «%1»").arg(m.Form().Tree()->currentIndex().data().toString());
}

QString DoValidate(TMonkey& m, TMonkeyRng& rng) {
    TValidateForm* form = m.Form().ValidateForm();
    QString what;
    // Stays at -1 when the step runs no validation, as when it goes to a message or closes the
    // window, and then nothing is compared at the end.
    int64_t expected = -1;
    if (form->isVisible() && rng.Chance(50)) {
        auto* list = form->findChild<QListView*>(QStringLiteral("ceErrList"));
        const int lines = list->model()->rowCount();
        switch (rng.Below(3)) {
            case 0:
                // Counted before the button is pressed, because the validation clears dead
                // references and a count made afterwards would come out lower.
                expected = CountProblems(m.Doc().Set()).Total();
                form->findChild<QAbstractButton*>(QStringLiteral("SpeedButton1"))->click();
                what = QStringLiteral("«Проверить»");
                break;
            case 1:
                // With no messages to go to, the description stays empty and the step falls
                // through to a full validation below.
                if (lines > 0) {
                    const int row = rng.Below(lines);
                    list->setCurrentIndex(list->model()->index(row, 0));
                    form->findChild<QAbstractButton*>(QStringLiteral("SpeedButton3"))->click();
                    what = QStringLiteral("go to message %1").arg(row);
                }
                break;
            default:
                form->findChild<QAbstractButton*>(QStringLiteral("SpeedButton2"))->click();
                what = QStringLiteral("close the validation");
        }
    }
    if (what.isEmpty()) {
        m.Doc().Flush();  // as the command does first
        expected = CountProblems(m.Doc().Set()).Total();
        m.editor->Click("sbValidate");
        what = QStringLiteral("validate");
    }
    // What the validation found is what the counter counted: the references it cleared and the
    // faults it reported.
    if (expected >= 0) {
        // Adds up the first number of each rules line that counts references or faults. Lines with
        // "3 ссылок" and "2 ошибок" give 5, which has to equal the total counted before. The sum
        // depends on the wording of these messages, so a change to them has to be made here too.
        int64_t found = 0;
        const QRegularExpression number(QStringLiteral("(\\d+) (ссылок|ошибок)"));
        for (int row = 0; row < form->LineCount(); ++row) {
            const QString line = form->LineText(row);
            if (!line.startsWith(QStringLiteral("[Правила]"))) continue;
            const QRegularExpressionMatch match = number.match(line);
            if (match.hasMatch()) found += match.captured(1).toLongLong();
        }
        what += QStringLiteral(" (%1 found)").arg(found);
        if (found != expected)
            m.Fail(QStringLiteral("the validation found %1 problems, the count before it %2")
                       .arg(found)
                       .arg(expected));
    }
    return what;
}

// Save, and the file holds the set's bytes.
QString SaveWith(TMonkey& m, TMonkeyRng& rng, bool as) {
    const QString name = m.File(rng.Below(3));
    // The name is laid ready for a plain save too, which may need one while the document is
    // unnamed. If nobody asks, RunMonkey clears it after the step.
    m.Dialogs().saveNames = {name};
    m.Doc().Flush();  // as the command does first: the set to be saved
    // Save writes only a set with changes; Save as always.
    const bool due = as || m.Doc().Modified();
    // Logged before the click, so that if the process is killed during the save, the log already
    // names the bytes that were on their way to the file.
    m.Log(QStringLiteral("saving %1").arg(Tag(m.Bytes())));
    m.editor->Click(as ? "sbSaveAs" : "sbSave");
    // Read after the save and from the document: a plain save of a named set goes to its own file
    // and not to the name drawn above.
    const QString target = QFile::decodeName(m.Doc().FileName().c_str());
    // Only a save that was due and has left the set named and unmodified is compared with its
    // file. The others change neither clean_ nor the list of files to open.
    if (due && !m.Doc().Modified() && !m.Doc().Unnamed()) {
        if (ReadBytes(target) != m.Bytes()) m.Fail(QStringLiteral("the saved file differs"));
        if (!m.saved.contains(target)) m.saved << target;
        m.Saved();
        m.Log(QStringLiteral("saved %1 %2").arg(target, Tag(m.Bytes())));
    }
    return QStringLiteral("%1 to %2").arg(as ? "save as" : "save", QFileInfo(target).fileName());
}

QString DoSave(TMonkey& m, TMonkeyRng& rng) {
    return SaveWith(m, rng, false);
}
QString DoSaveAs(TMonkey& m, TMonkeyRng& rng) {
    return SaveWith(m, rng, true);
}

// Opening may first ask about unsaved changes, and any of the three answers can come. So the step
// prepares for a save to the old file, for a new set, and for nothing happening, and finds out
// afterwards which it was.
QString DoOpen(TMonkey& m, TMonkeyRng& rng) {
    if (m.saved.isEmpty()) return QStringLiteral("open: nothing saved yet");
    const QString name = m.saved[rng.Below(static_cast<int>(m.saved.size()))];
    m.Dialogs().openNames = {name};
    const TDialogs::Answer answers[] = {TDialogs::Yes, TDialogs::No, TDialogs::Cancel};
    const TDialogs::Answer answer = answers[rng.Below(3)];
    m.Dialogs().confirmAnswers = {answer};
    const QString saveName = m.File(rng.Below(3));
    m.Dialogs().saveNames = {saveName};
    const quint64 revision = m.Doc().Revision();
    const bool unnamed = m.Doc().Unnamed();
    // Worked out before the click, because after a successful open the document has the name of
    // the opened file. An unnamed set is saved under the name prepared for the dialog.
    const QString target = unnamed ? saveName : QFile::decodeName(m.Doc().FileName().c_str());
    // Text still pending goes into the set now, so that the bytes kept here are those a save
    // before the open should write.
    m.Doc().Flush();
    const std::string before = m.Bytes();
    // The answers are prepared whether or not a question comes. Only a longer list of
    // confirmations afterwards shows that the prompt was really put.
    const qsizetype asked = m.Dialogs().confirms.size();
    m.Log(QStringLiteral("saving %1").arg(Tag(before)));
    m.editor->Click("sbLoad");
    if (m.Dialogs().confirms.size() > asked && answer == TDialogs::Yes) {
        // Saved first (the set unmodified from then on, until the file opened replaces it).
        if (ReadBytes(target) != before)
            m.Fail(QStringLiteral("the file saved before the open differs"));
        if (!m.saved.contains(target)) m.saved << target;
        m.Saved();
        m.Log(QStringLiteral("saved %1 %2").arg(target, Tag(before)));
    }
    // A new set is recognised by three signs together: an empty history, a revision that has
    // moved, and the name of the chosen file. The name alone would not do, since the file chosen
    // may be the one already open. After a cancelled open the old start stays in force.
    if (m.Doc().History().count() == 0 && m.Doc().Revision() != revision &&
        QFile::decodeName(m.Doc().FileName().c_str()) == name)
        m.StartOver();
    return QStringLiteral("open %1, the prompt answered %2")
        .arg(QFileInfo(name).fileName())
        .arg(int(answer));
}

}  // namespace

// A step holds its action as an index into this table, so adding, removing or moving a row changes
// what a seed or a recorded step list plays. The weights add up to 99, so "select" comes in 14
// steps of 99 on average. RunMonkey recognises history steps by the names, so renaming the undo or
// redo rows affects the checks.
const std::vector<TMonkeyAction>& MonkeyActions() {
    static const std::vector<TMonkeyAction> actions = {
        {"select", 14, DoSelect},
        {"type", 14, DoType},
        {"choose", 8, DoChoose},
        {"tick", 5, DoTick},
        {"sub-editor", 6, DoSubEditor},
        {"grid", 4, DoGrid},
        {"add", 5, DoAdd},
        {"delete", 4, DoDelete},
        {"duplicate", 3, DoDuplicate},
        {"undo", 5, DoUndo},
        {"redo", 3, DoRedo},
        {"undo keys", 3, DoUndoKeys},
        {"pause", 6, DoPause},
        {"find", 3, DoFind},
        {"follow", 3, DoFollow},
        {"back", 2, DoBack},
        {"where used", 4, DoWhereUsed},
        {"validate", 3, DoValidate},
        {"save", 2, DoSave},
        {"save as", 1, DoSaveAs},
        {"open", 1, DoOpen},
    };
    return actions;
}

std::vector<TMonkeyStep> MonkeySteps(uint64_t seed, const TMonkeyOptions& options) {
    const auto& actions = MonkeyActions();
    int total = 0;
    for (const TMonkeyAction& a : actions)
        if (!a.HeldBack || options.Known) total += a.Weight;
    TMonkeyRng rng(seed);
    std::vector<TMonkeyStep> steps;
    for (int i = 0; i < options.Steps; ++i) {
        // Walks along the weights until the number falls inside one. A pick of 30 passes "select"
        // (14, leaving 16) and "type" (14, leaving 2), and 2 is below the 8 of "choose".
        int pick = rng.Below(total);
        int action = 0;
        for (; action < static_cast<int>(actions.size()); ++action) {
            const TMonkeyAction& a = actions[static_cast<size_t>(action)];
            // Held-back rows have to be skipped exactly as they were in the total. Then pick is
            // always below the weights still to come, and the loop breaks before the end of the
            // table.
            if (a.HeldBack && !options.Known) continue;
            if (pick < a.Weight) break;
            pick -= a.Weight;
        }
        // Every step takes two numbers from the generator, one to pick the action and one as its
        // seed. So a longer session from the same seed begins with the very steps of a shorter
        // one.
        steps.push_back({action, rng.Next()});
    }
    return steps;
}

// Plays the steps in order, each followed by Settle and Check, and stops at the first failure. The
// window lives in m and goes with it on every return, so nothing of one session is carried into
// the next through it.
TMonkeyResult RunMonkey(const std::vector<TMonkeyStep>& steps, const TMonkeyOptions& options) {
    TMonkeyResult result;
    TMonkey m(options);
    m.Start(options.LogFd >= 0, options.DeadReferences);
    m.Settle();
    // Also sets the base line, so that the first step is compared with the start. A failure here
    // reports step 0 like one in the first step, and is told apart by its text and by StepsRun
    // being 0.
    result.Failure = m.Check(false);
    if (!result.Failure.isEmpty()) {
        result.FailedStep = 0;
        result.Failure = QStringLiteral("at the start: ") + result.Failure;
        return result;
    }
    const auto& actions = MonkeyActions();
    for (size_t i = 0; i < steps.size(); ++i) {
        const TMonkeyAction& action = actions[static_cast<size_t>(steps[i].Action)];
        // A fresh generator for each step: how many numbers one action draws has no effect on the
        // choices of the next.
        TMonkeyRng rng(steps[i].Seed);
        const QString did = action.Run(m, rng);
        // Added before the checks, so that the last line of the list is the step that failed.
        result.Done << QStringLiteral("%1 %2: %3").arg(i).arg(QLatin1String(action.Name), did);
        if (options.Verbose)
            qInfo("%s [modified %d, pending %d, step %d of %d: %s]", qPrintable(result.Done.last()),
                  m.Doc().Modified(), m.Doc().Pending(), m.Doc().History().index(),
                  m.Doc().History().count(), qPrintable(m.Doc().History().undoText()));
        // Whatever was asked and not answered is dropped with the step.
        m.Dialogs().warningAnswers.clear();
        m.Dialogs().confirmAnswers.clear();
        m.Dialogs().openNames.clear();
        m.Dialogs().saveNames.clear();
        m.Settle();
        ++result.StepsRun;
        // The prefix test takes in both "undo" and "undo keys". All three actions can move the
        // history without making a new step, so the rule that a new step changes the set does not
        // apply to them.
        const bool historyStep = std::string_view(action.Name).find("undo") == 0 ||
                                 std::string_view(action.Name) == "redo";
        result.Failure = m.Check(historyStep);
        if (!result.Failure.isEmpty()) {
            result.FailedStep = static_cast<int>(i);
            return result;
        }
    }
    if (options.LogFd >= 0) return result;  // the soak's child is killed, never ends
    result.Failure = m.CheckEnd();
    // One past the last index, which marks a failure of the end checks and not of a step.
    if (!result.Failure.isEmpty()) result.FailedStep = static_cast<int>(steps.size());
    return result;
}
