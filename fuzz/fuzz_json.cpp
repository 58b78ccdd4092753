// Imports arbitrary bytes as the JSON form of a rule set. Anything but a refusal naming its cause
// is a finding; what imports must export, import again to the same rule set and save to a file
// that loads back as the same rule set.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "uRuleSetJson.h"
#include "uRuleSetType.h"

namespace {

[[noreturn]] void Finding(const char* what) {
    __builtin_printf("fuzz_json: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<TRuleSet> ruleSet;
    try {
        ruleSet = ImportRuleSet(text);
    } catch (const TJsonImportError&) {
        return 0;
    }

    const std::string exported = ExportRuleSet(*ruleSet);
    std::unique_ptr<TRuleSet> again;
    try {
        again = ImportRuleSet(exported);
    } catch (const TJsonImportError& e) {
        __builtin_printf("%s\n", e.what());
        Finding("an exported rule set does not import");
    }
    if (ExportRuleSet(*again) != exported) Finding("export, import, export changes the JSON");
    const std::string bytes = ruleSet->SaveToBytes();
    if (again->SaveToBytes() != bytes) Finding("export and import change the file bytes");
    TRuleSet loaded;
    if (!loaded.LoadFromBytes(bytes))
        Finding("an imported rule set saves to a file that does not load");
    // Import accepts only what the file gives back unchanged.
    if (ExportRuleSet(loaded) != exported) Finding("an imported rule set reads back changed");
    return 0;
}
