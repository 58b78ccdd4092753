// yart-genset N OUT [SEED]: writes a generated rule set of N elements to OUT, for measurements by
// hand and in the editor.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "uGenerate.h"

namespace {

template <class T>
bool ParseNumber(const char* text, T& value) {
    const char* end = text + std::strlen(text);
    auto [p, ec] = std::from_chars(text, end, value);
    return ec == std::errc() && p == end;
}

}  // namespace

int main(int argc, char** argv) {
    int64_t elements = 0;
    TGenerateOptions options;
    if (argc < 3 || argc > 4 || !ParseNumber(argv[1], elements) || elements < 0 ||
        (argc == 4 && !ParseNumber(argv[3], options.Seed))) {
        std::fprintf(stderr, "usage: yart-genset N OUT [SEED]\n");
        return 2;
    }
    try {
        auto rs = GenerateRuleSet(elements, options);
        rs->SaveToFile(argv[2]);
        std::printf("%s: %lld elements\n", argv[2], static_cast<long long>(rs->ElementCount()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "yart-genset: %s\n", e.what());
        return 2;
    }
    return 0;
}
