// What the editor's GUI tests share: dialogs answered from a script, a small rule set with one or
// more elements of every kind, and look-ups of widgets and tree nodes.
#pragma once

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <algorithm>
#include <memory>

#include "uData.h"
#include "uDialogs.h"
#include "uFixtureSet.h"
#include "uMainForm.h"
#include "uPanelUtils.h"
#include "uRuleTree.h"

// Answers every question from the queues; records what was asked. An unexpected question gets
// Cancel / No / an empty file name.
class TScriptedDialogs : public TDialogs {
  public:
    QList<Answer> confirmAnswers;
    QList<bool> warningAnswers;
    QList<bool> questionAnswers;
    QStringList openNames;
    QStringList saveNames;
    QStringList bookNames;

    QStringList confirms, asks, errors, warnings, saveTitles, savePresets;
    QStringList questions, bookPresets;
    int openCalls = 0;

    Answer Confirm(QWidget*, const QString& text) override {
        confirms << text;
        return confirmAnswers.isEmpty() ? Cancel : confirmAnswers.takeFirst();
    }
    bool AskWarning(QWidget*, const QString& text) override {
        asks << text;
        return !warningAnswers.isEmpty() && warningAnswers.takeFirst();
    }
    bool Ask(QWidget*, const QString& text) override {
        questions << text;
        return !questionAnswers.isEmpty() && questionAnswers.takeFirst();
    }
    void Error(QWidget*, const QString& text) override { errors << text; }
    void Warning(QWidget*, const QString& text) override { warnings << text; }
    QString OpenFileName(QWidget*) override {
        ++openCalls;
        return openNames.isEmpty() ? QString() : openNames.takeFirst();
    }
    QString SaveFileName(QWidget*, const QString& title, const QString& preset) override {
        saveTitles << title;
        savePresets << preset;
        return saveNames.isEmpty() ? QString() : saveNames.takeFirst();
    }
    QString SaveBookName(QWidget*, const QString& preset) override {
        bookPresets << preset;
        return bookNames.isEmpty() ? QString() : bookNames.takeFirst();
    }
    int Total() const {
        return int(confirms.size() + asks.size() + errors.size() + warnings.size() +
                   saveTitles.size() + questions.size() + bookPresets.size()) +
               openCalls;
    }
};

// Codes of the sample set.
namespace sample {
inline constexpr int32_t kStrength = 300;   // primary, Min kMinimum, Max kMaximum
inline constexpr int32_t kAgility = 301;    // secondary, Min 7 and Max 8 kept untouched
inline constexpr int32_t kMinimum = 302;    // system
inline constexpr int32_t kMaximum = 303;    // system
inline constexpr int32_t kStdAttr = 5;      // standard, fixed, primary
inline constexpr int32_t kTrait = 300;      // character property
inline constexpr int32_t kPrize3 = 1;       // prize of level III
inline constexpr int32_t kHiddenPrize = 2;  // prize of level 0: no folder
inline constexpr int32_t kMagic = 1;        // skill group with kSwords, kBows, kSpells
inline constexpr int32_t kCombat = 2;       // skill group
inline constexpr int32_t kSwords = 1;       // skill of kCombat
}  // namespace sample

inline std::unique_ptr<TRuleSet> SampleSet() {
    using namespace sample;
    auto rs = std::make_unique<TRuleSet>();
    rs->Name = W("Пробный набор");
    auto attr = [&](int32_t code, uint8_t group, const char* name) {
        TAttribute* a = rs->Attributes.AddNew();
        rs->Attributes.SetCode(a, code);
        rs->Attributes.LastCode = std::max(rs->Attributes.LastCode, code);
        a->Group = group;
        a->Name = W(name);
        return a;
    };
    TAttribute* strength = attr(kStrength, agPrimary, "Сила");
    strength->Min = kMinimum;
    strength->Max = kMaximum;
    TAttribute* agility = attr(kAgility, agSecondary, "Ловкость");
    agility->Min = 7;
    agility->Max = 8;
    attr(kMinimum, agSystem, "Минимум характеристик");
    attr(kMaximum, agSystem, "Максимум характеристик");
    rs->Attributes.DefineStandard(kStdAttr, agPrimary, W("Стандартная"), "Std", "10", "", true, 0,
                                  0, 0);
    rs->Traits.AddNew()->Name = W("Ночное зрение");
    TPerk* prize = rs->Perks.AddNew();
    prize->Name = W("Приз третьего уровня");
    prize->Group = pgPrize;
    prize->PrizeLevel = 3;
    TPerk* hidden = rs->Perks.AddNew();
    hidden->Name = W("Скрытый приз");
    hidden->Group = pgPrize;
    hidden->PrizeLevel = 0;
    rs->SkillGroups.AddNew()->Name = W("Магия");
    rs->SkillGroups.AddNew()->Name = W("Бой");
    const std::pair<const char*, int32_t> skills[] = {
        {"Мечи", kCombat}, {"Огонь", kMagic}, {"Вода", kMagic}, {"Воздух", kMagic}};
    for (const auto& [name, group] : skills) {
        TSkill* s = rs->Skills.AddNew();
        s->Name = W(name);
        s->SkillGroup = group;
    }
    for (const char* name : {"Люди", "Эльфы", "Гномы"})
        rs->Races.AddNew()->Name = W(name);
    rs->Classes.AddNew()->Name = W("Воин");
    rs->Weapons.AddNew()->Name = W("Меч");
    TArmor* helmet = rs->Armors.AddNew();
    helmet->Name = W("Шлем");
    helmet->Group = arHeadArmor;
    rs->Items.AddNew()->Name = W("Верёвка");
    rs->CritTables.AddNew()->Name = W("Рубящие удары");
    rs->Spells.AddNew()->Name = W("Огненный шар");
    rs->Modified = false;
    return rs;
}

// Makes a fresh, unmodified current rule set (the start-up state) or the given one.
inline void ResetRuleSet(std::unique_ptr<TRuleSet> ruleSet = nullptr) {
    if (!ruleSet) ruleSet = std::make_unique<TRuleSet>();
    ruleSet->Modified = false;
    ReplaceRuleSet(std::move(ruleSet));
}

// The main window with scripted dialogs.
struct TEditor {
    std::unique_ptr<TRuleEditForm> form;
    TScriptedDialogs* dialogs = nullptr;

    explicit TEditor(bool secondary = true) {
        form = std::make_unique<TRuleEditForm>();
        auto scripted = std::make_unique<TScriptedDialogs>();
        dialogs = scripted.get();
        form->SetDialogs(std::move(scripted));
        if (secondary) form->CreateSecondaryWindows();
        form->show();
    }

    template <class T>
    T* Get(const char* name) const {
        T* w = form->findChild<T*>(QString::fromLatin1(name));
        if (!w) qFatal("no widget %s", name);
        return w;
    }
    void Click(const char* button) const { Get<QToolButton>(button)->click(); }
    QTreeView* Tree() const { return form->Tree(); }
    const QAbstractItemModel* Model() const { return form->Tree()->model(); }
    // The selected node.
    QModelIndex Current() const { return form->Tree()->currentIndex(); }
    int RootCount() const { return Model()->rowCount(); }
    QModelIndex Root(int row) const { return Model()->index(row, 0); }

    // The node reached by walking the values from the roots down (the first child of each value,
    // as the validation window walks); invalid when there is none.
    QModelIndex Node(std::initializer_list<int32_t> values) const {
        return Node(QList<int32_t>(values));
    }
    QModelIndex Node(const QList<int32_t>& values) const {
        QModelIndex node;
        for (int32_t v : values) {
            QModelIndex next;
            for (int i = 0; i < Model()->rowCount(node) && !next.isValid(); ++i) {
                QModelIndex c = Model()->index(i, 0, node);
                if (TRuleEditForm::NodeValue(c) == v) next = c;
            }
            if (!next.isValid()) return {};
            node = next;
        }
        return node;
    }
    void Select(std::initializer_list<int32_t> values) const {
        QModelIndex node = Node(values);
        if (!node.isValid()) qFatal("no such node");
        form->SelectNode(node);
    }
    QString Caption() const { return form->windowTitle(); }
};

// The text a tree node shows, its number of children and one of them.
inline QString NodeText(const QModelIndex& node) {
    return node.data().toString();
}
inline int ChildCount(const QModelIndex& node) {
    return node.model()->rowCount(node);
}
inline QModelIndex Child(const QModelIndex& node, int row) {
    return node.model()->index(row, 0, node);
}

inline QString Cp(std::string_view cp1251) {
    return ToQt(cp1251);
}

// Types the text into a widget one character at a time, as a keyboard would (any script).
inline void TypeText(QWidget* widget, const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QString ch = text.mid(i, n);
        i += n - 1;
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, ch);
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, ch);
        QApplication::sendEvent(widget, &release);
    }
}
