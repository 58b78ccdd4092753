#include <iostream>

#include "uRuleSetType.h"

int main() {
    TRuleSet rs;
    std::cout << rs.SaveToBytes().size() << "\n";
    return 0;
}
