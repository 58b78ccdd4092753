// Applies arbitrary bytes as a table to a small rule set, as yart-rules update and the editor's
// paste do: the first byte chooses the table and the separator, the rest is the CSV text.
// Anything but a refusal naming its line (or a table whose lines cannot be matched) is a finding;
// what applies must save to a file that loads back the same, and the table written from the
// result, applied to it again, must change nothing.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "uCsv.h"
#include "uRuleSetType.h"
#include "uTable.h"

namespace {

[[noreturn]] void Finding(const char* what) {
    __builtin_printf("fuzz_csv: %s\n", what);
    std::abort();
}

// Two elements of every list (two weapons share a code), rows in every array, a standard skill.
std::string BaseBytes() {
    TRuleSet rs;
    ForEachRuleList(rs, [](RuleList, auto& elements) {
        elements.AddNew()->Name = "A";
        elements.AddNew()->Name = "B";
    });
    rs.Weapons.GetByIndex(0)->AddAttack();
    rs.Weapons.InsertWithCode(2, rs.Weapons.GetByIndex(1)->Code)->Name = "C";
    rs.Classes.GetByIndex(0)->AddSkills(1, 2);
    rs.Perks.GetByIndex(0)->AddChange(ckAttributeChange, 300, 1);
    rs.Spells.GetByIndex(0)->AddDemand(1, 3);
    rs.Skills.GetByIndex(1)->Standard = true;
    rs.CritTables.GetByIndex(0)->Events[9].Flags = chLoseAttr;
    return rs.SaveToBytes();
}

const TTableInfo& TableOf(uint8_t choice) {
    const size_t arrays = ArrayTables().size();
    const size_t index = choice % (RuleListCount + arrays);
    if (index < RuleListCount) return ListTable(static_cast<RuleList>(index));
    return ArrayTables()[index - RuleListCount];
}

std::unique_ptr<TRuleSet> Load(const std::string& bytes) {
    auto rs = std::make_unique<TRuleSet>();
    if (!rs->LoadFromBytes(bytes)) Finding("a saved set does not load");
    return rs;
}

std::string CsvOf(const TRuleSet& rs, const TTableInfo& table, char separator) {
    std::string out;
    WriteCsvTable(rs, table, separator, false, true, out, [](std::string&) {});
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string base = BaseBytes();
    if (size == 0) return 0;
    const TTableInfo& table = TableOf(data[0]);
    const char separators[] = {0, ',', ';', '\t'};
    const char separator = separators[(data[0] / 32) % 4];
    const std::string_view csv(reinterpret_cast<const char*>(data + 1), size - 1);

    std::unique_ptr<TRuleSet> rs = Load(base);
    try {
        ApplyCsvTable(*rs, table, csv, separator);
    } catch (const TTableError&) {
        return 0;
    } catch (const TCsvError&) {
        return 0;
    } catch (const std::runtime_error& e) {
        // The one refusal without a line: an array table of a list with shared codes.
        if (std::string_view(e.what()).find("cannot name their rows") != std::string_view::npos)
            return 0;
        __builtin_printf("%s\n", e.what());
        Finding("an unexpected error");
    }

    const std::string saved = rs->SaveToBytes();
    std::unique_ptr<TRuleSet> again = Load(saved);
    if (again->SaveToBytes() != saved) Finding("an applied table does not read back as it was");
    const char written = separator == 0 ? ',' : separator;
    try {
        ApplyCsvTable(*again, table, CsvOf(*again, table, written), written);
    } catch (const std::exception& e) {
        __builtin_printf("%s\n", e.what());
        Finding("the table written from the result is refused");
    }
    if (again->SaveToBytes() != saved) Finding("the table written from the result changes it");
    return 0;
}
