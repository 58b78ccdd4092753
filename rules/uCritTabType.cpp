/*
 * Holds the phrases for critical event flags, the defaults and file records of the two kinds of
 * table, and the code that turns a row's flags into one line of text. Both DescribeEvent methods
 * check the row number and pass the flags with the matching phrase table to the shared Describe
 * template. The position of a phrase in its array is the bit number of its flag, so phrases,
 * captions and enums must keep the same order.
 */
#include "uCritTabType.h"

// The array is built on the first call and lives on as a static, so the returned reference stays
// valid for callers. Phrases that open with a minus sign carry it twice, because it serves as both
// the lower-case and the upper-case first letter.
const std::array<std::string, 10>& CritHitFlagTexts() {
    static const std::array<std::string, 10> texts = {
        W("пПоражение крит. хитам"),
        W("сСквозь броню"),
        W("вВыбивание оружия"),
        W("пПадение"),
        W("зЗастревание стрелы"),
        W("оОглушение на 1 ход"),
        W("оОглушение на 2 хода"),
        W("--1 ПД"),
        W("--1 броня"),
        W("--1 пункт характ-ки"),
    };
    return texts;
}

const std::array<std::string, 7>& CritFaultFlagTexts() {
    static const std::array<std::string, 7> texts = {
        W("пПадение"),
        W("уУронил оружие"),
        W("сСломал оружие"),
        W("пПропуск остатка хода"),
        W("пПропуск следующего хода"),
        W("нНанес повреждение себе"),
        W("оОпределить еще одно событие"),
    };
    return texts;
}

const std::array<std::string, 10>& CritHitFlagCaptions() {
    static const std::array<std::string, 10> captions = {
        W("Поражение крит. хитам"), W("Сквозь броню"),
        W("Выбивание оружия"),      W("Падение"),
        W("Застревание стрелы"),    W("Оглушение на 1 ход"),
        W("Оглушение на 2 хода"),   W("Потеря 1 ПД"),
        W("Потеря 1 брони"),        W("Потеря 1 пункта характеристики"),
    };
    return captions;
}

const std::array<std::string, 7>& CritFaultFlagCaptions() {
    static const std::array<std::string, 7> captions = {
        W("Падение"),
        W("Уронил оружие"),
        W("Сломал оружие"),
        W("Пропуск остатка хода"),
        W("Пропуск следующего хода"),
        W("Нанес повреждение себе"),
        W("Определить еще одно событие"),
    };
    return captions;
}

namespace {

// Joins the phrases of the set bits; the first phrase starts with its upper-case letter.
template <size_t N>
std::string Describe(unsigned flags, const std::array<std::string, N>& texts,
                     std::string_view attrName, bool hitTable) {
    std::string result;
    // Bits from N upwards have no phrase and are skipped. Hit flags 9 (bits 0 and 3) give
    // "Поражение крит. хитам, падение": the first phrase takes t[1], the next one t[0].
    for (size_t bit = 0; bit < N; ++bit) {
        if (!(flags & (1u << bit))) continue;
        if (!result.empty()) result += ", ";
        // Bit 9 is chLoseAttr. With a name given, "-1 " and that name stand in for the general
        // phrase; the separator has already been added above.
        if (hitTable && bit == 9 && !attrName.empty()) {
            result += "-1 ";
            result += attrName;
            continue;
        }
        const std::string& t = texts[bit];
        result += result.empty() ? t[1] : t[0];
        // Skips both first-letter variants. The indexing is by byte, so each variant must be
        // exactly one byte long in the string W returns.
        result.append(t, 2, std::string::npos);
    }
    return result;
}

}  // namespace

void TCritTable::SetDefaults() {
    TAtom::SetDefaults();
    Events.fill(TCritHitEvent{});
}

void TCritTable::LoadFromFile(TReader& reader) {
    TAtom::LoadFromFile(reader);
    // No row count is stored: exactly CritRowCount rows follow the head, so changing that constant
    // changes the file format.
    for (auto& e : Events) {
        ReadScrambledString(reader, e.Text);
        e.Flags = reader.ReadWord();
        e.Attr = reader.ReadInt32();
    }
}

void TCritTable::SaveToFile(TWriter& writer) const {
    TAtom::SaveToFile(writer);
    for (const auto& e : Events) {
        WriteScrambledString(writer, e.Text);
        writer.WriteWord(e.Flags);
        writer.WriteInt32(e.Attr);
    }
}

// Rows count from 1, so row 20 reads Events[19]; a row outside 1..20 gives an empty string.
std::string TCritTable::DescribeEvent(int32_t row, std::string_view attrName) const {
    if (row < 1 || row > CritRowCount) return {};
    return Describe(Events[static_cast<size_t>(row - 1)].Flags, CritHitFlagTexts(), attrName, true);
}

void TCritFaultTable::SetDefaults() {
    TAtom::SetDefaults();
    // A blank fault event carries cfFall, so after this each row is described as "Падение", unlike
    // a blank hit event, which has no flags.
    Events.fill(TCritFaultEvent{});
    static const std::string kName = W("Таблица критических промахов");
    // Set after TAtom::SetDefaults so that the base defaults can't overwrite them. kName is
    // static, so the string given to Lasting still exists after the call returns.
    Standard = true;
    Name = TText::Lasting(kName);
}

void TCritFaultTable::LoadFromFile(TReader& reader) {
    TAtom::LoadFromFile(reader);
    for (auto& e : Events) {
        ReadScrambledString(reader, e.Text);
        // The seven fault flags fit in one byte, while the ten hit flags take a word.
        e.Flags = reader.ReadByte();
    }
}

void TCritFaultTable::SaveToFile(TWriter& writer) const {
    TAtom::SaveToFile(writer);
    for (const auto& e : Events) {
        WriteScrambledString(writer, e.Text);
        writer.WriteByte(e.Flags);
    }
}

std::string TCritFaultTable::DescribeEvent(int32_t row) const {
    if (row < 1 || row > CritRowCount) return {};
    return Describe(Events[static_cast<size_t>(row - 1)].Flags, CritFaultFlagTexts(), {}, false);
}
