// The editor's document without any window: every kind of step made at random, undone to the
// start and redone to the end byte for byte; the record of an element of every kind put back
// exactly; the modified mark; merged typing; and the bounds of the history.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <map>
#include <memory>

#include "uGenerate.h"
#include "uRuleDocument.h"
#include "uValidation.h"

namespace {

std::string RandomText(TGenRandom& random) {
    static const char* const words[] = {"меч", "щит", "огонь", "вода", "Ур", "Сила+2", "x"};
    std::string text;
    const uint32_t n = random.Below(4);
    for (uint32_t i = 0; i < n; ++i)
        text += W(words[random.Below(7)]) + (random.Chance(200) ? "\r\n" : " ");
    return text;  // empty now and then: a text whose default is not empty must stay empty
}

// Changes an element of any kind at random: its head, and the fields and lists of its kind.
void Shake(const TAtom& constElement, TGenRandom& random) {
    auto& element = const_cast<TAtom&>(constElement);
    if (random.Chance(500)) element.Name = RandomText(random);
    if (random.Chance(300)) element.Description = RandomText(random);
    if (random.Chance(50)) element.Standard = !element.Standard;
    const int32_t code = random.Between(-2, 40);
    if (auto* a = dynamic_cast<TAttribute*>(&element)) {
        a->Formula = RandomText(random);
        a->Ident = RandomText(random);
        a->AbsMin = random.Between(-9, 9);
        a->StartOnly = random.Chance(500);
        a->Min = code;
    } else if (auto* t = dynamic_cast<TTrait*>(&element)) {
        t->Fixed = random.Chance(500);
    } else if (auto* c = dynamic_cast<TCritTable*>(&element)) {
        TCritHitEvent& row = c->Events[random.Below(CritRowCount)];
        row.Flags = static_cast<uint16_t>(random.Below(1024));
        row.Attr = code;
        row.Text = RandomText(random);
    } else if (auto* f = dynamic_cast<TCritFaultTable*>(&element)) {
        f->Events[random.Below(CritRowCount)].Flags = static_cast<uint8_t>(random.Below(128));
    } else if (auto* p = dynamic_cast<TPerk*>(&element)) {
        p->Count = random.Between(0, 5);
        if (random.Chance(500) || p->Changes.empty())
            p->AddChange(static_cast<uint8_t>(random.Between(1, 4)), code, random.Between(-3, 3));
        else
            p->DeleteChange(0);
    } else if (auto* s = dynamic_cast<TSkill*>(&element)) {
        s->Penalty = random.Between(0, 4);
        s->Formula = RandomText(random);
        s->Resist = code;
    } else if (auto* r = dynamic_cast<TRace*>(&element)) {
        r->Skills = {code, random.Between(0, 4)};
        r->Perk = code;
    } else if (auto* k = dynamic_cast<TClass*>(&element)) {
        if (random.Chance(300)) k->ClearSkills();
        k->AddSkills(code, random.Between(1, 4));
    } else if (auto* w = dynamic_cast<TWeapon*>(&element)) {
        w->Price = random.Between(0, 900);
        if (random.Chance(400) && w->AttackCount() > 0) {
            w->DeleteAttack(0);
        } else {
            TWeaponAttack attack = w->GetAttack(w->AddAttack());
            attack.SetName(RandomText(random));
            attack.Skill = code;
            attack.DmgBonus = random.Between(-3, 3);
            w->SetAttack(w->AttackCount() - 1, attack);
        }
    } else if (auto* m = dynamic_cast<TArmor*>(&element)) {
        m->Weight = random.Between(-2, 40);
    } else if (auto* i = dynamic_cast<TItem*>(&element)) {
        i->Perk = code;
    } else if (auto* sp = dynamic_cast<TSpell*>(&element)) {
        sp->Cost = RandomText(random);
        sp->Region.Radius = RandomText(random);
        sp->AddDemand(code, random.Between(1, 5));
        sp->Components = static_cast<uint8_t>(random.Below(256));
    }
}

int32_t CountOf(const TRuleDocument& doc, RuleList list) {
    return VisitList(doc.Set(), list, [](const auto& l) { return l.Count(); });
}

// A place of an element of a list, none for an empty list.
TElementRef Any(const TRuleDocument& doc, RuleList list, TGenRandom& random) {
    const int32_t n = CountOf(doc, list);
    if (n == 0) return {};
    return {list, static_cast<int32_t>(random.Below(static_cast<uint32_t>(n)))};
}

QByteArray Bytes(const TRuleDocument& doc) {
    return QByteArray::fromStdString(doc.Set().SaveToBytes());
}

std::unique_ptr<TRuleSet> Sample(int64_t elements) {
    auto set = GenerateRuleSet(elements);
    set->Modified = false;
    return set;
}

}  // namespace

class DocumentTest : public QObject {
    Q_OBJECT

  private slots:
    // A list's revision moves with every step on it - made, undone, redone or dropped - and with
    // another set, never with a step on another list; two documents never share one.
    void listRevisionsFollowTheirList() {
        TRuleDocument doc;
        doc.Replace(Sample(40));
        const TElementRef spell{rlSpells, 0};
        const TElementRef attribute{rlAttributes, 0};
        QVERIFY(doc.Element(spell) && doc.Element(attribute));
        auto revisions = [&doc] {
            return std::array{doc.ListRevision(rlAttributes), doc.ListRevision(rlSpells),
                              doc.ListRevision(rlGeneral)};
        };
        // Which of the three moved since `before`.
        auto moved = [&](const std::array<quint64, 3>& before) {
            const auto now = revisions();
            return std::array{now[0] != before[0], now[1] != before[1], now[2] != before[2]};
        };
        using Moved = std::array<bool, 3>;

        auto before = revisions();
        QVERIFY(doc.Edit(spell, "spell", [](TAtom& e) { e.Name = "x"; }));
        QCOMPARE(moved(before), (Moved{false, true, false}));
        before = revisions();
        doc.Undo();
        QCOMPARE(moved(before), (Moved{false, true, false}));
        before = revisions();
        doc.Redo();
        QCOMPARE(moved(before), (Moved{false, true, false}));

        before = revisions();
        {
            TRuleChange dropped(doc, "dropped");
            dropped.Edit(attribute).Name = "y";
        }
        QCOMPARE(moved(before), (Moved{true, false, false}));

        before = revisions();
        {
            TRuleChange change(doc, "general");
            change.General().Author = "a";
            QVERIFY(change.Commit());
        }
        QCOMPARE(moved(before), (Moved{true, true, true}));  // the whole set was handed out

        before = revisions();
        doc.Replace(Sample(40));
        QCOMPARE(moved(before), (Moved{true, true, true}));

        const TRuleDocument other;
        QVERIFY(other.ListRevision(rlAttributes) != doc.ListRevision(rlAttributes));
    }

    // Steps of every kind at random; after each, the set as it is at that place of the history.
    // Undoing everything gives the start byte for byte, and each undo the state before its step;
    // redoing everything gives the end.
    void randomStepsUndoAndRedoExactly_data() {
        QTest::addColumn<quint64>("seed");
        for (quint64 seed : {1u, 2u, 3u, 4u})
            QTest::newRow(qPrintable(QString::number(seed))) << seed;
    }
    void randomStepsUndoAndRedoExactly() {
        QFETCH(quint64, seed);
        TGenRandom random(seed);
        TRuleDocument doc;
        doc.Replace(Sample(240));
        const QByteArray start = Bytes(doc);
        std::map<int, QByteArray> states{{0, start}};

        for (int round = 0; round < 300; ++round) {
            const RuleList list = kRuleTreeOrder[random.Below(RuleListCount)];
            switch (random.Below(9)) {
                case 0:
                case 1: {  // an edit of one element: a panel's commit or a sub-editor's step
                    const TElementRef ref =
                        random.Chance(80) ? TElementRef{rlCritFault, 0} : Any(doc, list, random);
                    if (!ref.IsValid()) break;
                    doc.Edit(ref, "edit", [&](TAtom& e) { Shake(e, random); });
                    break;
                }
                case 2: {  // typing into one field: consecutive steps with one key merge
                    const TElementRef ref = Any(doc, rlWeapons, random);
                    if (!ref.IsValid()) break;
                    for (int key = 0; key < 3; ++key)
                        doc.Edit(
                            ref, "typing", [&](TAtom& e) { e.Name = RandomText(random); }, 7);
                    break;
                }
                case 3:
                    doc.Add(list, [&](TAtom& e) { Shake(e, random); });
                    break;
                case 4:
                    if (const TElementRef ref = Any(doc, list, random); ref.IsValid())
                        doc.AddCopy(ref);
                    break;
                case 5: {  // one or two elements, of one list or two, in one step
                    std::vector<TElementRef> gone;
                    if (const TElementRef ref = Any(doc, list, random); ref.IsValid())
                        gone.push_back(ref);
                    const TElementRef other = Any(doc, rlSkills, random);
                    if (other.IsValid() && random.Chance(500)) gone.push_back(other);
                    if (!gone.empty()) doc.Remove(gone, "remove");
                    break;
                }
                case 6: {  // the general data
                    TRuleChange change(doc, "general");
                    TRuleSet& set = change.General();
                    set.Author = RandomText(random);
                    set.Stamp = random.Next() & 0xFFFFFFFF;
                    set.ArmorSkill = random.Between(0, 30);
                    change.Commit();
                    break;
                }
                case 7: {  // an attribute renumbered: LastCode moves with the step
                    const TElementRef ref = Any(doc, rlAttributes, random);
                    if (!ref.IsValid()) break;
                    TRuleChange change(doc, "code");
                    change.SetCode(ref, doc.Set().Attributes.LastCode + random.Between(1, 9));
                    change.Commit();
                    break;
                }
                default: {  // the reference check repairs what the removals left behind
                    TMessageList messages;
                    doc.Validate(&messages);
                    break;
                }
            }
            states[doc.History().index()] = Bytes(doc);
        }
        const QByteArray end = Bytes(doc);
        QVERIFY(doc.History().count() > 150);
        QVERIFY(end != start);
        const size_t held = doc.HistoryBytes();
        QVERIFY(held > 0);

        while (doc.History().canUndo()) {
            doc.Undo();
            QCOMPARE(Bytes(doc), states.at(doc.History().index()));
        }
        QCOMPARE(Bytes(doc), start);
        QVERIFY(!doc.Modified());
        while (doc.History().canRedo())
            doc.Redo();
        QCOMPARE(Bytes(doc), end);
        QCOMPARE(doc.HistoryBytes(), held);  // undoing and redoing keep what the history holds
        doc.Replace(Sample(12));
        QCOMPARE(doc.HistoryBytes(), size_t{0});
    }

    // The record of an element of every kind comes back exactly, over an element that holds
    // something else, texts stored empty staying empty.
    void snapshotRoundTripsForEveryKind_data() {
        QTest::addColumn<int>("list");
        // The twelve lists in the tree's order, then the critical-fault table.
        for (int list = 0; list <= RuleListCount; ++list)
            QTest::newRow(qPrintable(QString::number(list))) << list;
    }
    void snapshotRoundTripsForEveryKind() {
        QFETCH(int, list);
        TGenRandom random(uint64_t(list) + 100);
        TRuleDocument doc;
        doc.Replace(Sample(400));
        const TElementRef ref{list < RuleListCount ? kRuleTreeOrder[size_t(list)] : rlCritFault, 0};
        const TAtom& element = *doc.Element(ref);
        const std::string original = TRuleDocument::Snapshot(element);
        for (int i = 0; i < 5; ++i)
            Shake(element, random);
        const_cast<TAtom&>(element).Name = "";
        const std::string shaken = TRuleDocument::Snapshot(element);
        QVERIFY(shaken != original);

        TRuleDocument::Restore(const_cast<TAtom&>(element), original);
        QCOMPARE(TRuleDocument::Snapshot(element), original);
        TRuleDocument::Restore(const_cast<TAtom&>(element), shaken);
        QCOMPARE(TRuleDocument::Snapshot(element), shaken);
        QCOMPARE(element.Name, "");
    }

    // Modified follows the history: undoing back to the saved state clears it, a set that came
    // new stays modified until saved, a repair of references does not count, typing not yet made
    // a step does.
    void modifiedFollowsTheHistory() {
        QTemporaryDir dir;
        TRuleDocument doc;
        doc.Replace(Sample(60));
        QSignalSpy marks(&doc, &TRuleDocument::ModifiedChanged);
        QVERIFY(!doc.Modified());
        const TElementRef race{rlRaces, 0};
        doc.Edit(race, "a", [](TAtom& e) { e.Name = "A"; });
        QVERIFY(doc.Modified() && doc.Set().Modified);
        doc.Undo();
        QVERIFY(!doc.Modified() && !doc.Set().Modified);
        doc.Redo();
        QVERIFY(doc.Modified());
        QCOMPARE(marks.count(), 3);

        doc.Save(dir.filePath("saved.rules").toStdString());
        QVERIFY(!doc.Modified() && !doc.Unnamed());
        doc.Undo();
        QVERIFY(doc.Modified());
        doc.Redo();
        QVERIFY(!doc.Modified());

        doc.MarkPending();
        QVERIFY(doc.Modified());
        doc.ClearPending();
        QVERIFY(!doc.Modified());

        // A repair of references is a step of its own that leaves the mark alone.
        TRuleChange armour(doc, "armour");
        armour.General().ArmorSkill = doc.Set().Skills.GetByIndex(0)->Code;
        armour.Commit();
        doc.Remove({{rlSkills, 0}}, "gone");
        doc.Save(dir.filePath("saved.rules").toStdString());
        TMessageList messages;
        doc.Validate(&messages);
        QVERIFY(doc.History().canUndo());
        QCOMPARE(doc.History().undoText(),
                 QStringLiteral("очистка ссылок на несуществующие элементы"));
        QVERIFY(!doc.Modified());
        doc.Undo();
        QVERIFY(!doc.Modified());

        auto fresh = std::make_unique<TRuleSet>();  // a new set is modified by birth
        doc.Replace(std::move(fresh));
        QVERIFY(doc.Modified());
        QVERIFY(!doc.History().canUndo());
        doc.Edit({rlCritFault, 0}, "fault", [](TAtom& e) { e.Description = "d"; });
        doc.Undo();
        QVERIFY(doc.Modified());
    }

    // Typing into one field is one step; typing back what was there leaves no step at all, and
    // another key or element starts a step of its own.
    void mergedTyping() {
        TRuleDocument doc;
        doc.Replace(Sample(60));
        const TElementRef weapon{rlWeapons, 0};
        const std::string name = doc.Element(weapon)->Name.Str();
        for (const char* text : {"М", "Ме", "Меч"})
            doc.Edit(
                weapon, "typing", [&](TAtom& e) { e.Name = W(text); }, 5);
        QCOMPARE(doc.History().count(), 1);
        doc.Edit(
            weapon, "other", [](TAtom& e) { e.Description = "x"; }, 6);
        QCOMPARE(doc.History().count(), 2);
        doc.Undo();
        doc.Undo();
        QCOMPARE(doc.Element(weapon)->Name, name);

        doc.Edit(
            weapon, "typing", [](TAtom& e) { e.Name = "Z"; }, 5);
        doc.Edit(
            weapon, "typing", [&](TAtom& e) { e.Name = name; }, 5);
        QCOMPARE(doc.History().count(), 0);
        QCOMPARE(doc.HistoryBytes(), size_t{0});  // the steps undone and the one typed back
        QVERIFY(!doc.Modified());
        QVERIFY(!doc.Edit(weapon, "nothing", [](TAtom&) {}));
    }

    // Adding and taking out tell the views each element at its place; undoing a delete of a
    // skill group with its skills puts all back where they stood and ends on the group.
    void structureSignalsAndPlaces() {
        TRuleDocument doc;
        doc.Replace(Sample(120));
        const TRuleSet& set = doc.Set();
        // The skill group with the most skills, taken out with them.
        std::vector<TElementRef> gone;
        int32_t groupIndex = 0;
        for (int32_t g = 0; g < set.SkillGroups.Count(); ++g) {
            std::vector<TElementRef> skills;
            for (int32_t i = 0; i < set.Skills.Count(); ++i)
                if (set.Skills.GetByIndex(i)->SkillGroup == set.SkillGroups.GetByIndex(g)->Code)
                    skills.push_back({rlSkills, i});
            if (skills.size() > gone.size()) {
                gone = skills;
                groupIndex = g;
            }
        }
        QVERIFY(gone.size() >= 2);
        gone.push_back({rlSkillGroups, groupIndex});
        const QByteArray before = Bytes(doc);

        QSignalSpy leaving(&doc, &TRuleDocument::ElementAboutToBeRemoved);
        QSignalSpy coming(&doc, &TRuleDocument::ElementInserted);
        QSignalSpy revisited(&doc, &TRuleDocument::StepRevisited);
        doc.Remove(gone, QStringLiteral("удаление «Группа»"));
        QCOMPARE(leaving.count(), int(gone.size()));
        // Each place as it is when that element leaves: the skills after a gone one move up.
        QCOMPARE(leaving.at(1).at(0).value<TElementRef>().Index, gone[1].Index - 1);
        QCOMPARE(doc.History().undoText(), QStringLiteral("удаление «Группа»"));

        doc.Undo();
        QCOMPARE(Bytes(doc), before);
        QCOMPARE(coming.count(), int(gone.size()));
        QCOMPARE(coming.at(0).at(0).value<TElementRef>(), (TElementRef{rlSkillGroups, groupIndex}));
        QCOMPARE(revisited.count(), 1);
        QCOMPARE(revisited.at(0).at(0).value<TElementRef>(),
                 (TElementRef{rlSkillGroups, groupIndex}));

        const int32_t lastCode = set.Races.LastCode;
        const TElementRef added = doc.Add(rlRaces);
        QCOMPARE(added, (TElementRef{rlRaces, set.Races.Count() - 1}));
        QCOMPARE(doc.History().undoText(), QStringLiteral("добавление «Новый»"));
        QCOMPARE(set.Races.LastCode, lastCode + 1);
        doc.Undo();
        QCOMPARE(set.Races.LastCode, lastCode);
        QCOMPARE(Bytes(doc), before);
    }

    // The history keeps its bounds: at most kStepLimit steps, and never more bytes than
    // kByteLimit; what it keeps still undoes exactly, and a saved state that fell out of it is
    // no longer reached.
    void historyStaysBounded() {
        TRuleDocument doc;
        doc.Replace(Sample(60));
        const TElementRef race{rlRaces, 0};
        for (int i = 0; i < TRuleDocument::kStepLimit + 50; ++i)
            doc.Edit(race, "n", [&](TAtom& e) { e.Name = std::to_string(i); });
        QCOMPARE(doc.History().count(), TRuleDocument::kStepLimit);

        doc.Replace(Sample(60));
        const std::string big(300000, 'a');
        std::vector<QByteArray> after;  // the set after each step
        for (int i = 0; i < 20; ++i) {
            doc.Edit(race, "big", [&](TAtom& e) { e.Description = big + std::to_string(i); });
            after.push_back(Bytes(doc));
            QVERIFY(doc.HistoryBytes() <= TRuleDocument::kByteLimit);
        }
        const int kept = doc.History().count();
        QVERIFY(kept < 20);
        QVERIFY(kept >= 5);
        for (int undone = 1; undone <= kept; ++undone) {
            doc.Undo();
            QCOMPARE(Bytes(doc), after[size_t(19 - undone)]);
        }
        QVERIFY(!doc.History().canUndo());
        QVERIFY(doc.Modified());  // the set as it was opened is out of reach
        while (doc.History().canRedo())
            doc.Redo();
        QCOMPARE(Bytes(doc), after.back());

        // A step larger than the whole bound is made but cannot be undone.
        doc.Edit(race, "huge", [](TAtom& e) { e.Description = std::string(5 << 20, 'b'); });
        QCOMPARE(doc.History().count(), 0);
        QVERIFY(doc.Modified());
    }
};

QTEST_GUILESS_MAIN(DocumentTest)
#include "document_test.moc"
