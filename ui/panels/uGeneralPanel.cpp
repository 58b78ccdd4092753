/*
 * Shows and stores the general data of a rule set in two boxes: TGeneralBox holds the head with
 * its texts and stamp, TGeneralAdvPanel the level name and the choices of skills and natural
 * weapons. In both, ShowRuleSet copies the set into the controls and StoreRuleSet copies the
 * controls back, so a store belongs after a show of the same set. Changes of the controls reach
 * Modified through their change signals, and those also fire when ShowRuleSet puts in a different
 * text.
 */
#include "uGeneralPanel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <limits>

#include "uFieldCaptions.h"
#include "uPanelUtils.h"
#include "uRuleDocument.h"

namespace {

// The caption of a field of the general data, as the field description gives it.
QString General(std::string_view key) {
    return FieldCaption<TRuleSet>(key);
}

// The stamp typed or shown: a decimal number from -2^31 to 2^32 - 1 kept as its low 32 bits, so
// "-1" and "4294967295" both give 2^32 - 1 and a stamp shown unsigned reads back unchanged; 0 for
// anything else.
uint32_t ReadStamp(const QString& text) {
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok, 10);
    // ok is false for text that is no number and for one beyond 64 bits; the range check then
    // refuses those that need more than 32, so "5000000000" gives 0.
    if (!ok || value < std::numeric_limits<int32_t>::min() ||
        value > std::numeric_limits<uint32_t>::max())
        return 0;
    // The conversion to unsigned wraps a negative number and the outer cast keeps its low half:
    // -2147483648 becomes 2147483648.
    return static_cast<uint32_t>(static_cast<uint64_t>(value));
}

QLabel* Caption(QWidget* parent, const QString& text, QWidget* buddy) {
    auto* label = new QLabel(text, parent);
    // The buddy takes the focus when the caption's mnemonic is pressed, so the field has to be
    // created before its caption.
    label->setBuddy(buddy);
    return label;
}

}  // namespace

TGeneralBox::TGeneralBox(QWidget* parent) : QGroupBox(parent) {
    setObjectName(QStringLiteral("ceBaseBox2"));
    setTitle(QStringLiteral(" Общие данные набора правил "));
    auto newEdit = [&](const char* name) {
        auto* edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(name));
        // The guard also sets the length limit to the largest possible, so a tighter limit for one
        // edit must come after newEdit.
        GuardEdit(edit);
        connect(edit, &QLineEdit::textChanged, this, &TGeneralBox::Modified);
        return edit;
    };
    ceMainBaseVersion = newEdit("ceMainBaseVersion");
    ceMainStamp = newEdit("ceMainStamp");
    // Twelve characters leave room for the longest readable stamp, "-2147483648" with its eleven.
    ceMainStamp->setMaxLength(12);
    ceMainName = newEdit("ceMainName");
    ceMainAuthor = newEdit("ceMainAuthor");
    ceMainDescription = new QPlainTextEdit(this);
    ceMainDescription->setObjectName(QStringLiteral("ceMainDescription"));
    ceMainDescription->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    GuardMemo(ceMainDescription);
    connect(ceMainDescription, &QPlainTextEdit::textChanged, this, &TGeneralBox::Modified);

    auto* grid = new QGridLayout(this);
    grid->setVerticalSpacing(2);
    grid->addWidget(Caption(this, General("BaseVersion"), ceMainBaseVersion), 0, 0);
    grid->addWidget(Caption(this, General("Stamp"), ceMainStamp), 0, 1);
    grid->addWidget(ceMainBaseVersion, 1, 0);
    grid->addWidget(ceMainStamp, 1, 1);
    grid->addWidget(Caption(this, General("Name"), ceMainName), 2, 0);
    grid->addWidget(Caption(this, General("Author"), ceMainAuthor), 2, 1);
    grid->addWidget(ceMainName, 3, 0);
    grid->addWidget(ceMainAuthor, 3, 1);
    grid->addWidget(Caption(this, General("Description"), ceMainDescription), 4, 0, 1, 2);
    grid->addWidget(ceMainDescription, 5, 0, 1, 2);
    // The description's row takes the spare height; the other rows keep their natural size.
    grid->setRowStretch(5, 1);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 2);
}

void TGeneralBox::ShowRuleSet(const TRuleSet& ruleSet) {
    ceMainBaseVersion->setText(ToQt(ruleSet.BaseVersion));
    // The stamp appears as an unsigned decimal number, a form ReadStamp reads back to the same
    // value.
    ceMainStamp->setText(QString::number(ruleSet.Stamp));
    ceMainName->setText(ToQt(ruleSet.Name));
    ceMainAuthor->setText(ToQt(ruleSet.Author));
    SetMemoText(ceMainDescription, ruleSet.Description);
}

void TGeneralBox::LockBaseVersion() {
    // A disabled edit still shows its text, and StoreRuleSet still reads the version from it.
    ceMainBaseVersion->setEnabled(MasterEdition);
}

void TGeneralBox::ShowStamp(uint32_t stamp) {
    // Only the stamp is replaced, so texts typed into the other fields and not yet stored stay.
    ceMainStamp->setText(QString::number(stamp));
}

void TGeneralBox::StoreRuleSet(TRuleSet& ruleSet) {
    ruleSet.BaseVersion = FromQt(ceMainBaseVersion->text());
    ruleSet.Name = FromQt(ceMainName->text());
    ruleSet.Author = FromQt(ceMainAuthor->text());
    // The present description serves as the original to compare with. MemoText returns a string of
    // its own, so the view into the old text is no longer needed when the assignment replaces it.
    ruleSet.Description = MemoText(ceMainDescription, ruleSet.Description);
    // A text that is no valid stamp is stored as 0 and not as the former stamp.
    ruleSet.Stamp = ReadStamp(ceMainStamp->text());
}

TGeneralAdvPanel::TGeneralAdvPanel(TRuleDocument& document, QWidget* parent)
    : TKindPanel(QStringLiteral("ceAdvBox12"), document, parent) {
    ceMainLevel = new QLineEdit(this);
    ceMainLevel->setObjectName(QStringLiteral("ceMainLevel"));
    GuardEdit(ceMainLevel);
    connect(ceMainLevel, &QLineEdit::textChanged, this, &TKindPanel::Modified);
    auto newCombo = [&](const char* name) {
        auto* combo = new QComboBox(this);
        combo->setObjectName(QString::fromLatin1(name));
        PrepareCombo(combo, TChoiceBox::Of(combo));
        // Filling or selecting in a list may change its current index, so ShowRuleSet can reach
        // Modified this way too.
        connect(combo, &QComboBox::currentIndexChanged, this, &TKindPanel::Modified);
        return combo;
    };
    ceArmorSkill = newCombo("ceArmorSkill");
    ceCritSkill = newCombo("ceCritSkill");
    ceDodgeSkill = newCombo("ceDodgeSkill");
    ceNaturalHand = newCombo("ceNaturalHand");
    ceNaturalFoot = newCombo("ceNaturalFoot");
    ceNaturalHead = newCombo("ceNaturalHead");

    auto* grid = new QGridLayout(this);
    grid->setVerticalSpacing(2);
    grid->addWidget(Caption(this, General("LevelName"), ceMainLevel), 0, 0, 1, 2);
    grid->addWidget(ceMainLevel, 1, 0);
    // Entries with the same index in the two arrays share a grid row, a skill on the left and a
    // weapon on the right, so both must keep the same length as the loop.
    const std::pair<QString, QComboBox*> skills[] = {
        {General("ArmorSkill"), ceArmorSkill},
        {General("CritSkill"), ceCritSkill},
        {General("DodgeSkill"), ceDodgeSkill},
    };
    const std::pair<QString, QComboBox*> weapons[] = {
        {General("NaturalHand"), ceNaturalHand},
        {General("NaturalFoot"), ceNaturalFoot},
        {General("NaturalHead"), ceNaturalHead},
    };
    // Each pass uses a caption row and a list row: 2 and 3, 4 and 5, 6 and 7. The loop leaves row
    // at 8, the empty row that takes the spare height.
    int row = 2;
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(Caption(this, skills[i].first, skills[i].second), row, 0);
        grid->addWidget(Caption(this, weapons[i].first, weapons[i].second), row, 1);
        grid->addWidget(skills[i].second, row + 1, 0);
        grid->addWidget(weapons[i].second, row + 1, 1);
        row += 2;
    }
    grid->setRowStretch(row, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
}

void TGeneralAdvPanel::ShowRuleSet(const TRuleSet& ruleSet) {
    ceMainLevel->setText(ToQt(ruleSet.LevelName));
    // Every skill for the three skill lists, every weapon for the three weapon lists.
    TElementChoices& choices = TElementChoices::Of(Document());
    // The lists are filled before the codes are selected, since a code can only be selected among
    // entries already there. The entries come from the panel's document, so ruleSet should be that
    // document's set for its codes to match them.
    for (QComboBox* combo : {ceArmorSkill, ceCritSkill, ceDodgeSkill})
        ShowChoices(combo, choices.Whole(rlSkills));
    for (QComboBox* combo : {ceNaturalHand, ceNaturalFoot, ceNaturalHead})
        ShowChoices(combo, choices.Whole(rlWeapons));
    SelectCode(ceArmorSkill, ruleSet.ArmorSkill);
    SelectCode(ceCritSkill, ruleSet.CritSkill);
    SelectCode(ceDodgeSkill, ruleSet.DodgeSkill);
    SelectCode(ceNaturalHand, ruleSet.NaturalHand);
    SelectCode(ceNaturalFoot, ruleSet.NaturalFoot);
    SelectCode(ceNaturalHead, ruleSet.NaturalHead);
}

void TGeneralAdvPanel::StoreRuleSet(TRuleSet& ruleSet) {
    // Formulas can use the level name, and they are not rewritten here: after a change,
    // TFormulaField::ElementOfName no longer finds the level under the old name.
    ruleSet.LevelName = FromQt(ceMainLevel->text());
    // A list without a selection leaves its field as it was.
    ruleSet.ArmorSkill = SelectedCode(ceArmorSkill, ruleSet.ArmorSkill);
    ruleSet.CritSkill = SelectedCode(ceCritSkill, ruleSet.CritSkill);
    ruleSet.DodgeSkill = SelectedCode(ceDodgeSkill, ruleSet.DodgeSkill);
    ruleSet.NaturalHand = SelectedCode(ceNaturalHand, ruleSet.NaturalHand);
    ruleSet.NaturalFoot = SelectedCode(ceNaturalFoot, ruleSet.NaturalFoot);
    ruleSet.NaturalHead = SelectedCode(ceNaturalHead, ruleSet.NaturalHead);
}
