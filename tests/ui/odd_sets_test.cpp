// The editor against rule sets that load but that no careful author would write: extreme codes,
// groups of no folder, one-byte fields out of their range, duplicate codes, references that name
// nothing, huge texts. Each set is written by the core, opened through the window, browsed node by
// node, saved, validated with a jump to every message and saved again. Nothing may crash, browsing
// may change no byte beyond what opening documents (version "101", a stamp below 1000 replaced),
// and after the validation the file is what the core's own validation makes of the set.
#include <QFile>
#include <QListView>
#include <climits>
#include <functional>

#include "uEditorTestKit.h"
#include "uValidateForm.h"
#include "uValidation.h"

namespace {

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

QByteArray Bytes(const std::string& bytes) {
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

// Every node of the tree in display order, depth first.
void CollectNodes(const QAbstractItemModel* model, const QModelIndex& parent,
                  QList<QModelIndex>& nodes) {
    for (int row = 0; row < model->rowCount(parent); ++row) {
        QModelIndex node = model->index(row, 0, parent);
        nodes << node;
        CollectNodes(model, node, nodes);
    }
}

// A text of `length` bytes that runs through every byte value from 1 to 255 and back to 1.
std::string EveryByte(size_t length) {
    std::string text(length, ' ');
    for (size_t i = 0; i < length; ++i)
        text[i] = static_cast<char>(1 + i % 255);
    return text;
}

// A long text with every kind of line break: CR LF, lone LF, lone CR, and a trailing break.
std::string LongLines(size_t lines) {
    std::string text;
    const char* breaks[] = {"\r\n", "\n", "\r"};
    for (size_t i = 0; i < lines; ++i)
        text += W("Строка описания номер ") + std::to_string(i) + breaks[i % 3];
    return text;
}

template <class List>
auto* AddWithCode(List& list, int32_t code) {
    auto* element = list.AddNew();
    list.SetCode(element, code);
    element->Name = W("Код ") + std::to_string(code);
    return element;
}

// One element of every kind with the given code, in the folders that exist.
void AddEveryKind(TRuleSet& rs, int32_t code) {
    AddWithCode(rs.Attributes, code)->Group = static_cast<uint8_t>(uint32_t(code) % 4);
    AddWithCode(rs.Traits, code)->Group = tgCharacter;
    AddWithCode(rs.Perks, code)->Group = pgCharacter;
    AddWithCode(rs.SkillGroups, code);
    AddWithCode(rs.Skills, code)->SkillGroup = code;
    AddWithCode(rs.Races, code);
    AddWithCode(rs.Classes, code);
    AddWithCode(rs.Weapons, code)->AddAttack();
    AddWithCode(rs.Armors, code)->Group = arArmArmor;
    AddWithCode(rs.Items, code);
    AddWithCode(rs.CritTables, code);
    AddWithCode(rs.Spells, code);
}

// ---- the odd sets ----------------------------------------------------------------------------

std::unique_ptr<TRuleSet> ExtremeCodes() {
    auto rs = std::make_unique<TRuleSet>();
    rs->Stamp = 0;  // replaced on open
    for (int32_t code : {INT32_MIN, -7, 0, 1, INT32_MAX})
        AddEveryKind(*rs, code);
    rs->ArmorSkill = INT32_MIN;
    rs->NaturalHand = INT32_MAX;
    rs->Attributes.LastCode = INT32_MIN;
    rs->Skills.LastCode = -1;
    return rs;
}

std::unique_ptr<TRuleSet> NoFolder() {
    auto rs = std::make_unique<TRuleSet>();
    rs->Stamp = UINT32_MAX;
    for (int g : {0, 3, 4, 200, 255})
        AddWithCode(rs->Attributes, 300 + g)->Group = uint8_t(g);
    for (int g : {0, 1, 2, 3, 255})
        AddWithCode(rs->Traits, 300 + g)->Group = uint8_t(g);
    int32_t code = 1;
    for (int g : {0, 1, 4, 5, 6, 255})
        for (int32_t level : {INT32_MIN, -1, 0, 1, 5, 6, INT32_MAX}) {
            TPerk* p = AddWithCode(rs->Perks, code++);
            p->Group = uint8_t(g);
            p->PrizeLevel = level;
        }
    for (int g : {0, 5, 6, 255})
        AddWithCode(rs->Armors, g + 1)->Group = uint8_t(g);
    AddWithCode(rs->SkillGroups, 1);
    AddWithCode(rs->Skills, 1)->SkillGroup = 1;
    AddWithCode(rs->Skills, 2)->SkillGroup = 99;  // a skill group that does not exist
    AddWithCode(rs->Skills, 3)->SkillGroup = 0;
    return rs;
}

std::unique_ptr<TRuleSet> BytesOutOfRange() {
    auto rs = std::make_unique<TRuleSet>();
    AddEveryKind(*rs, 300);
    TAttribute* primary = AddWithCode(rs->Attributes, 301);
    primary->Group = agPrimary;
    primary->AbsMin = INT32_MIN;
    TPerk* perk = rs->Perks.FindByCode(300);
    perk->Count = -5;
    for (int kind : {0, 1, 2, 3, 4, 5, 255})
        perk->AddChange(uint8_t(kind), 300, INT32_MIN);
    TCritTable* table = rs->CritTables.FindByCode(300);
    for (TCritHitEvent& event : table->Events) {
        event.Flags = 0xFFFF;
        event.Attr = 301;
    }
    for (TCritFaultEvent& event : rs->CritFaultTable.Events)
        event.Flags = 0xFF;
    TWeapon* weapon = rs->Weapons.FindByCode(300);
    weapon->Price = INT32_MIN;
    weapon->Weight = -1;
    for (int kind : {7, 200, 255}) {
        TWeaponAttack attack;
        attack.Kind = uint8_t(kind);
        attack.Hold = 255;
        attack.DmgDice = 0;
        attack.DmgCount = INT32_MIN;
        attack.AP = -3;
        weapon->Attacks.push_back(attack);
    }
    TSpell* spell = rs->Spells.FindByCode(300);
    spell->Support = 255;
    spell->SpeedUnit = 200;
    spell->Speed = INT32_MIN;
    spell->Circle = -1;
    spell->Region.Targets = 255;
    spell->Region.Area = 255;
    spell->Components = 255;
    spell->AddDemand(300, INT32_MIN);
    rs->Skills.FindByCode(300)->Penalty = -3;
    rs->Races.FindByCode(300)->Skills = {300, -4};
    rs->Classes.FindByCode(300)->AddSkills(300, INT32_MIN);
    rs->Items.FindByCode(300)->Price = -9;
    rs->Armors.FindByCode(300)->Weight = INT32_MIN;
    return rs;
}

std::unique_ptr<TRuleSet> DuplicateCodes() {
    auto rs = std::make_unique<TRuleSet>();
    AddEveryKind(*rs, 5);
    AddEveryKind(*rs, 5);
    AddEveryKind(*rs, 6);
    AddEveryKind(*rs, 5);
    // Two system attributes of one code, and a primary one whose limits name that code.
    for (int i = 0; i < 2; ++i)
        AddWithCode(rs->Attributes, 400)->Group = agSystem;
    TAttribute* primary = AddWithCode(rs->Attributes, 401);
    primary->Group = agPrimary;
    primary->Min = primary->Max = 400;
    rs->ArmorSkill = 5;
    rs->NaturalFoot = 5;
    return rs;
}

std::unique_ptr<TRuleSet> DanglingReferences() {
    auto rs = std::make_unique<TRuleSet>();
    AddEveryKind(*rs, 300);
    const int32_t none = 9999;
    rs->ArmorSkill = rs->CritSkill = rs->DodgeSkill = none;
    rs->NaturalHand = rs->NaturalFoot = rs->NaturalHead = none;
    TAttribute* primary = AddWithCode(rs->Attributes, 301);
    primary->Group = agPrimary;
    primary->Min = none;
    primary->Max = 300;  // an attribute, but not a system one
    rs->Skills.FindByCode(300)->Resist = none;
    TPerk* perk = rs->Perks.FindByCode(300);
    for (uint8_t kind : {ckAttributeChange, ckSkillChange, ckPropertyChange, ckLevelChange})
        perk->AddChange(kind, none, 1);
    rs->Races.FindByCode(300)->Perk = none;
    rs->Races.FindByCode(300)->Skills = {none, 2};
    TClass* cls = rs->Classes.FindByCode(300);
    cls->Perk = none;
    cls->AddSkills(none, 3);
    cls->AddSkills(300, 1);
    cls->AddSkills(-1, 2);
    TWeapon* weapon = rs->Weapons.FindByCode(300);
    weapon->Perk = none;
    TWeaponAttack attack = weapon->GetAttack(0);
    attack.Skill = none;
    attack.CritTable = none;
    weapon->SetAttack(0, attack);
    rs->Armors.FindByCode(300)->Perk = none;
    rs->Items.FindByCode(300)->Perk = none;
    for (TCritHitEvent& event : rs->CritTables.FindByCode(300)->Events) {
        event.Flags = chLoseAttr;
        event.Attr = none;
    }
    TSpell* spell = rs->Spells.FindByCode(300);
    spell->SkillGroup = none;
    spell->Material = none;
    spell->AddDemand(none, 3);
    spell->AddDemand(300, 2);
    return rs;
}

std::unique_ptr<TRuleSet> HugeTexts() {
    auto rs = std::make_unique<TRuleSet>();
    AddEveryKind(*rs, 300);
    const std::string name = EveryByte(40000);
    const std::string description = LongLines(3000);  // about 100 kB
    rs->Name = rs->Author = rs->LevelName = rs->BaseVersion = name;
    rs->Description = description;
    rs->CritFaultTable.Name = name;
    auto texts = [&](TAtom& element) {
        element.Name = name;
        element.Description = description;
    };
    for (auto& e : rs->Attributes) {
        texts(e);
        e.Ident = e.Formula = e.Measure = name;
    }
    for (auto& e : rs->Traits)
        texts(e);
    for (auto& e : rs->Perks)
        texts(e);
    for (auto& e : rs->SkillGroups)
        texts(e);
    for (auto& e : rs->Skills) {
        texts(e);
        e.Ident = e.Formula = name;
    }
    for (auto& e : rs->Races)
        texts(e);
    for (auto& e : rs->Classes)
        texts(e);
    for (auto& e : rs->Armors)
        texts(e);
    for (auto& e : rs->Items)
        texts(e);
    for (auto& e : rs->CritTables) {
        texts(e);
        for (TCritHitEvent& event : e.Events)
            event.Text = name;
    }
    for (TCritFaultEvent& event : rs->CritFaultTable.Events)
        event.Text = name;
    for (auto& e : rs->Spells) {
        texts(e);
        e.Cost = e.Range = e.Region.Radius = name;
    }
    for (auto& e : rs->Weapons) {
        texts(e);
        // Attack names of no bytes and of the full 30 bytes, letters and every kind of byte.
        TWeaponAttack attack = e.GetAttack(0);
        attack.Name.clear();
        e.SetAttack(0, attack);
        attack.SetName(W("Очень длинное название атаки!!"));
        e.Attacks.push_back(attack);
        attack.SetName(EveryByte(30));
        e.Attacks.push_back(attack);
    }
    return rs;
}

struct TOddCase {
    const char* name;
    std::unique_ptr<TRuleSet> (*make)();
};

const TOddCase kOddCases[] = {
    {"extreme codes", ExtremeCodes},
    {"groups and prize levels of no folder", NoFolder},
    {"one-byte and number fields out of range", BytesOutOfRange},
    {"duplicate codes", DuplicateCodes},
    {"references that name nothing", DanglingReferences},
    {"huge texts", HugeTexts},
};

// What the core makes of a file: loaded, with the adjustments of opening, optionally validated.
QByteArray CoreBytes(const std::string& file, uint32_t stamp, bool validate) {
    TRuleSet rs;
    if (!rs.LoadFromBytes(file)) return {};
    rs.Version = std::string(FormatVersion);
    rs.Stamp = stamp;
    if (validate) {
        TMessageList messages;
        Validate(rs, &messages);
    }
    return Bytes(rs.SaveToBytes());
}

}  // namespace

class OddSetsTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { ResetRuleSet(); }

    void browseValidateAndSave_data() {
        QTest::addColumn<int>("index");
        for (int i = 0; i < int(std::size(kOddCases)); ++i)
            QTest::newRow(kOddCases[i].name) << i;
    }
    void browseValidateAndSave() {
        QFETCH(int, index);
        const std::unique_ptr<TRuleSet> made = kOddCases[index].make();
        const uint32_t madeStamp = made->Stamp;
        const std::string file = made->SaveToBytes();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("odd.rules"));
        WriteFileAtomically(QFile::encodeName(path).toStdString(), file);

        TEditor e;
        e.dialogs->openNames << path;
        e.Click("sbLoad");
        QCOMPARE(e.dialogs->errors, QStringList());
        QVERIFY(!RuleSet().Modified);
        const uint32_t stamp = RuleSet().Stamp;
        QVERIFY(stamp >= 1000);
        if (madeStamp >= 1000) QCOMPARE(stamp, madeStamp);

        // Every node in turn: each selection stores the node left and shows the next one.
        QList<QModelIndex> nodes;
        CollectNodes(e.Model(), QModelIndex(), nodes);
        QVERIFY(nodes.size() > 12);
        for (const QModelIndex& node : nodes) {
            e.form->SelectNode(node);
            QCOMPARE(e.Current(), node);
        }
        e.Select({20});
        QVERIFY(!RuleSet().Modified);
        QCOMPARE(e.dialogs->warnings, QStringList());

        const QString browsed = dir.filePath(QStringLiteral("browsed.rules"));
        e.dialogs->saveNames << browsed;
        e.Click("sbSaveAs");
        QCOMPARE(e.dialogs->errors, QStringList());
        QCOMPARE(ReadAll(browsed), CoreBytes(file, stamp, false));

        // The validation, and a jump to each of its messages.
        e.Click("sbValidate");
        QListView* messages = e.form->ValidateForm()->ErrorList();
        QVERIFY(messages->model()->rowCount() > 0);
        for (int row = 0; row < messages->model()->rowCount(); ++row) {
            messages->setCurrentIndex(messages->model()->index(row, 0));
            e.form->ValidateForm()->ceErrListDblClick();
        }
        e.Select({20});
        const QString validated = dir.filePath(QStringLiteral("validated.rules"));
        e.dialogs->saveNames << validated;
        e.Click("sbSaveAs");
        QCOMPARE(e.dialogs->errors, QStringList());
        QCOMPARE(ReadAll(validated), CoreBytes(file, stamp, true));
    }

    // Elements that share a code: each node shows, stores and deletes its own element, never the
    // first one of its code.
    void duplicateCodesKeepTheirOwnElements() {
        auto rs = std::make_unique<TRuleSet>();
        for (auto [code, name] : {std::pair{5, "Первая"}, {5, "Вторая"}, {6, "Третья"}})
            AddWithCode(rs->Races, code)->Name = W(name);
        rs->Races.LastCode = 4;  // the next race added gets code 5 as well
        AddWithCode(rs->SkillGroups, 3)->Name = W("Группа");
        AddWithCode(rs->SkillGroups, 3)->Name = W("Двойник группы");
        AddWithCode(rs->SkillGroups, 4)->Name = W("Другая группа");
        for (auto [code, group] : {std::pair{1, 3}, {2, 3}, {1, 4}})
            AddWithCode(rs->Skills, code)->SkillGroup = group;
        ResetRuleSet(std::move(rs));
        TEditor e;
        TRaceList& races = RuleSet().Races;
        const QModelIndex raceRoot = e.Node({6});
        QLineEdit* name = e.Get<QLineEdit>("ceName");

        // The second node shows the second race; a new name goes there only.
        e.form->SelectNode(Child(raceRoot, 1));
        QCOMPARE(name->text(), QStringLiteral("Вторая"));
        name->setText(QStringLiteral("Изменённая"));
        QCOMPARE(NodeText(Child(raceRoot, 1)), QStringLiteral("Изменённая"));
        e.form->SelectNode(Child(raceRoot, 0));
        QCOMPARE(name->text(), QStringLiteral("Первая"));
        QCOMPARE(Cp(races.GetByIndex(0)->Name), QStringLiteral("Первая"));
        QCOMPARE(Cp(races.GetByIndex(1)->Name), QStringLiteral("Изменённая"));

        // A race added with a code already in use is a race of its own.
        e.Click("sbAdd");
        QCOMPARE(TRuleEditForm::NodeValue(e.Current()), 5);
        name->setText(QStringLiteral("Добавленная"));
        e.Select({6});
        QCOMPARE(races.Count(), 4);
        QCOMPARE(Cp(races.GetByIndex(0)->Name), QStringLiteral("Первая"));
        QCOMPARE(Cp(races.GetByIndex(3)->Name), QStringLiteral("Добавленная"));

        // Deleting the second node deletes the second race.
        e.form->SelectNode(Child(raceRoot, 1));
        e.dialogs->warningAnswers << true;
        e.Click("sbDelete");
        QCOMPARE(races.Count(), 3);
        QCOMPARE(Cp(races.GetByIndex(0)->Name), QStringLiteral("Первая"));
        QCOMPARE(races.GetByIndex(0)->Code, 5);
        QCOMPARE(NodeText(Child(raceRoot, 0)), QStringLiteral("Первая"));
        QCOMPARE(NodeText(Child(raceRoot, 1)), QStringLiteral("Третья"));

        // Skills are listed under the first skill group of their code. Deleting the twin group
        // deletes it alone; deleting another group deletes its own skill, not the first skill of
        // that skill's code.
        QCOMPARE(ChildCount(e.Node({5, 3})), 2);
        QCOMPARE(ChildCount(Child(e.Node({5}), 1)), 0);
        e.form->SelectNode(Child(e.Node({5}), 1));
        e.dialogs->warningAnswers << true << true;
        e.Click("sbDelete");
        e.Select({5, 4});
        e.Click("sbDelete");
        QCOMPARE(RuleSet().SkillGroups.Count(), 1);
        QCOMPARE(Cp(RuleSet().SkillGroups.GetByIndex(0)->Name), QStringLiteral("Группа"));
        QCOMPARE(RuleSet().Skills.Count(), 2);
        QCOMPARE(RuleSet().Skills.GetByIndex(0)->SkillGroup, 3);
        QCOMPARE(RuleSet().Skills.GetByIndex(1)->SkillGroup, 3);
        QCOMPARE(ChildCount(e.Node({5})), 1);
        QCOMPARE(ChildCount(e.Node({5, 3})), 2);
    }

    // The validation's reference check shows at once in the panel of the element on show.
    void validationShowsRepairedReferences() {
        auto rs = std::make_unique<TRuleSet>();
        AddWithCode(rs->SkillGroups, 1);
        TSkill* skill = AddWithCode(rs->Skills, 1);
        skill->SkillGroup = 1;
        skill->Resist = 9999;
        ResetRuleSet(std::move(rs));
        TEditor e;
        e.Select({5, 1, 1});
        QComboBox* resist = e.Get<QComboBox>("ceSkillResist");
        QCOMPARE(resist->currentIndex(), -1);
        e.Click("sbValidate");
        QCOMPARE(RuleSet().Skills.FindByCode(1)->Resist, 0);
        QCOMPARE(resist->currentText(), QStringLiteral("(отсутствует)"));
        QVERIFY(!RuleSet().Modified);
    }
};

QTEST_MAIN(OddSetsTest)
#include "odd_sets_test.moc"
