// Loads arbitrary bytes as a rule-set file. Whatever loads must save, load again and save to the
// same bytes, and so must its JSON form once imported (but for Boolean bytes other than 0 and 1,
// which the JSON form gives as true); its validation must give the same messages
// when run a second time, but for the line that counts the references the first run repaired.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "uRuleSetJson.h"
#include "uRuleSetType.h"
#include "uValidation.h"

namespace {

[[noreturn]] void Finding(const char* what) {
    __builtin_printf("fuzz_load: %s\n", what);
    std::abort();
}

bool SameLine(const TMessageLine& a, const TMessageLine& b) {
    return a.Text == b.Text && a.Anchor == b.Anchor;
}

// The same set with every Boolean field stored as 0 or 1, as the JSON form gives them back.
std::string WithPlainBooleans(std::string_view bytes) {
    TRuleSet rs;
    rs.LoadFromBytes(bytes);
    auto plain = [](TBoolByte& value) { value = TBoolByte(static_cast<bool>(value)); };
    plain(rs.CritFaultTable.Standard);
    auto heads = [&](auto& list) {
        for (auto& element : list)
            plain(element.Standard);
    };
    heads(rs.Classes);
    heads(rs.Races);
    heads(rs.Perks);
    heads(rs.SkillGroups);
    heads(rs.Skills);
    heads(rs.Weapons);
    heads(rs.Armors);
    heads(rs.Items);
    heads(rs.CritTables);
    heads(rs.Spells);
    for (TAttribute& a : rs.Attributes) {
        plain(a.Standard);
        plain(a.Fixed);
        plain(a.StartOnly);
    }
    for (TTrait& t : rs.Traits) {
        plain(t.Standard);
        plain(t.Fixed);
    }
    return rs.SaveToBytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    TRuleSet ruleSet;
    if (!ruleSet.LoadFromBytes(bytes)) return 0;

    const std::string first = ruleSet.SaveToBytes();
    TRuleSet again;
    if (!again.LoadFromBytes(first)) Finding("a saved rule set does not load");
    if (again.SaveToBytes() != first) Finding("saving a loaded rule set again changes its bytes");
    try {
        if (ImportRuleSet(ExportRuleSet(ruleSet))->SaveToBytes() != WithPlainBooleans(first))
            Finding("export and import change the file bytes");
    } catch (const TJsonImportError& e) {
        __builtin_printf("%s\n", e.what());
        Finding("the JSON form of a loaded rule set does not import");
    }

    TMessageList before, after;
    bool firstResult = Validate(ruleSet, &before);
    bool secondResult = Validate(ruleSet, &after);
    if (firstResult != secondResult) Finding("a second validation gives another result");
    // The second run repairs nothing, so it lacks the count line (the second line) if there was
    // one.
    int32_t skip = before.Count() == after.Count() + 1 ? 1 : -1;
    if (skip < 0 && before.Count() != after.Count())
        Finding("a second validation gives another number of messages");
    for (int32_t i = 0, j = 0; i < before.Count(); ++i) {
        if (i == skip) continue;
        if (!SameLine(before[i], after[j++])) Finding("a second validation gives other messages");
    }
    return 0;
}
