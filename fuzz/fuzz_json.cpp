// Imports arbitrary bytes as the JSON form of a rule set. Anything but a refusal naming its cause
// is a finding; what imports must export, import again to the same rule set and save to a file
// that loads back as the same rule set.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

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
    std::string refusal;
    try {
        ruleSet = ImportRuleSet(text);
    } catch (const TJsonImportError& e) {
        refusal = e.what();
    }
    // Read on other threads, an element a run, the text gives the same set or the same refusal.
    std::unique_ptr<TRuleSet> onThreads;
    try {
        onThreads = ImportRuleSet(text, MaxStoredText, {2, false, 1});
        if (!ruleSet) Finding("read on threads, a refused text is taken");
        if (onThreads->SaveToBytes() != ruleSet->SaveToBytes())
            Finding("read on threads, a text gives another set");
    } catch (const TJsonImportError& e) {
        if (e.what() != refusal) Finding("read on threads, a text is refused otherwise");
    }
    // Read every object a key at a time, elements too, the same.
    TImportWork pieces = TImportWork::For(0);
    pieces.WholeValue = 0;
    try {
        auto piecewise = ImportRuleSet(text, MaxStoredText, pieces);
        if (!ruleSet) Finding("read a key at a time, a refused text is taken");
        if (piecewise->SaveToBytes() != ruleSet->SaveToBytes())
            Finding("read a key at a time, a text gives another set");
    } catch (const TJsonImportError& e) {
        if (e.what() != refusal) Finding("read a key at a time, a text is refused otherwise");
    }
    if (!ruleSet) return 0;
    // What is taken is JSON to another parser too.
    if (!nlohmann::json::accept(text)) Finding("a text that is no JSON is taken");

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
    // The file exported as it is read, on threads, is the same text.
    std::string streamed;
    if (!ExportRuleFile(bytes, [&](std::string_view piece) { streamed += piece; }, {2, 1}) ||
        streamed != exported)
        Finding("the export of the file as it is read differs");
    return 0;
}
