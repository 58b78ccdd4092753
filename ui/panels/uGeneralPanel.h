// The general data of the rule set: the upper box ceBaseBox2 (versions, stamp, name, author,
// description) and the kind box ceAdvBox12 (level name, the three skills and the three natural
// weapons).
#pragma once

#include <QGroupBox>
#include <cstdint>

#include "uKindPanel.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class TRuleSet;

class TGeneralBox : public QGroupBox {
    Q_OBJECT
  public:
    explicit TGeneralBox(QWidget* parent = nullptr);

    void ShowRuleSet(const TRuleSet& ruleSet);
    // Copies the fields back. The stamp is taken as typed; the caller applies the stamp rule.
    void StoreRuleSet(TRuleSet& ruleSet);
    // The base version is edited only in the master edition, whatever the box's editable state.
    void LockBaseVersion();
    // Shows a stamp that replaced the typed one.
    void ShowStamp(uint32_t stamp);

  signals:
    void Modified();

  private:
    QLineEdit* ceMainBaseVersion;
    QLineEdit* ceMainStamp;
    QLineEdit* ceMainName;
    QLineEdit* ceMainAuthor;
    QPlainTextEdit* ceMainDescription;
};

class TGeneralAdvPanel : public TKindPanel {
    Q_OBJECT
  public:
    TGeneralAdvPanel(TRuleDocument& document, QWidget* parent = nullptr);

    // The general data belongs to no element; the rule-set operations below carry it.
    void ShowElement(const TAtom&) override {}
    void StoreElement(TAtom&) override {}

    void ShowRuleSet(const TRuleSet& ruleSet);
    void StoreRuleSet(TRuleSet& ruleSet);

  private:
    QLineEdit* ceMainLevel;
    QComboBox* ceArmorSkill;
    QComboBox* ceCritSkill;
    QComboBox* ceDodgeSkill;
    QComboBox* ceNaturalHand;
    QComboBox* ceNaturalFoot;
    QComboBox* ceNaturalHead;
};
