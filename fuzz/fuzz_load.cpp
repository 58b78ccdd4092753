// Loads arbitrary bytes as a rule-set file. Whatever loads must save, load again and save to the
// same bytes; then the validation runs on it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "uRuleSetType.h"
#if YART_FUZZ_VALIDATE
#include "uValidation.h"
#endif

namespace {

[[noreturn]] void Finding(const char* what) {
    __builtin_printf("fuzz_load: %s\n", what);
    std::abort();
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

#if YART_FUZZ_VALIDATE
    TStringList messages;
    Validate(ruleSet, &messages);
#endif
    return 0;
}
