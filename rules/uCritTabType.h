// Critical event tables: the critical-hit tables of the list and the one critical-fault table.
#pragma once

#include <array>

#include "uAtomType.h"

inline constexpr int32_t CritRowCount = 20;

enum CritHitFlag : uint16_t {
    chCritHits = 1 << 0,
    chThroughArmor = 1 << 1,
    chDisarm = 1 << 2,
    chFall = 1 << 3,
    chArrowStuck = 1 << 4,
    chStun1 = 1 << 5,
    chStun2 = 1 << 6,
    chLoseAP = 1 << 7,
    chLoseArmor = 1 << 8,
    chLoseAttr = 1 << 9,
};

enum CritFaultFlag : uint8_t {
    cfFall = 1 << 0,
    cfDropWeapon = 1 << 1,
    cfBreakWeapon = 1 << 2,
    cfSkipRestOfTurn = 1 << 3,
    cfSkipNextTurn = 1 << 4,
    cfSelfDamage = 1 << 5,
    cfRollAgain = 1 << 6,
};

// Phrase tables of the flags: lower-case first letter, upper-case first letter, rest of phrase.
const std::array<std::string, 10>& CritHitFlagTexts();
const std::array<std::string, 7>& CritFaultFlagTexts();
// Check-box captions of the flags, in bit order.
const std::array<std::string, 10>& CritHitFlagCaptions();
const std::array<std::string, 7>& CritFaultFlagCaptions();

struct TCritHitEvent {
    TText Text;
    uint16_t Flags = 0;
    int32_t Attr = 0;
    bool operator==(const TCritHitEvent&) const = default;
};

struct TCritFaultEvent {
    TText Text;
    uint8_t Flags = cfFall;
    bool operator==(const TCritFaultEvent&) const = default;
};

// A critical-hit table. Events[0] is row 1.
class TCritTable : public TAtom {
  public:
    TCritTable() : TAtom(TDefaultsFollow{}) { TCritTable::SetDefaults(); }

    std::array<TCritHitEvent, CritRowCount> Events;

    void SetDefaults() override;
    void LoadFromFile(TReader& reader) override;
    void SaveToFile(TWriter& writer) const override;

    // One-line text of row 1..20; attrName is the name of the lost attribute or empty.
    std::string DescribeEvent(int32_t row, std::string_view attrName) const;

    static constexpr size_t MinRecordSize = MinHeadSize + CritRowCount * 10;
};

// The critical-fault table the rule set owns. Events[0] is row 1.
class TCritFaultTable : public TAtom {
  public:
    TCritFaultTable() : TAtom(TDefaultsFollow{}) { TCritFaultTable::SetDefaults(); }

    std::array<TCritFaultEvent, CritRowCount> Events;

    void SetDefaults() override;
    void LoadFromFile(TReader& reader) override;
    void SaveToFile(TWriter& writer) const override;

    std::string DescribeEvent(int32_t row) const;

    static constexpr size_t MinRecordSize = MinHeadSize + CritRowCount * 5;
};

class TCritTableList : public TAtomList<TCritTable> {};
