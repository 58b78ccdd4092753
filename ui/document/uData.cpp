/*
 * Keeps one switchable pointer to the rule document in use and falls back to a static one when it
 * is null.
 */
#include "uData.h"

namespace {

TRuleDocument* used = nullptr;  // none: the program's own document

TRuleDocument& OwnDocument() {
    static TRuleDocument document;
    return document;
}

}  // namespace

TRuleDocument& RuleDocument() {
    return used ? *used : OwnDocument();
}

void UseDocument(TRuleDocument* document) {
    used = document == &OwnDocument() ? nullptr : document;
}

TUsingDocument::TUsingDocument(TRuleDocument& document) : before_(&RuleDocument()) {
    UseDocument(&document);
}

TUsingDocument::~TUsingDocument() {
    // Nested scopes must end in reverse order, or a document already left becomes current again.
    UseDocument(before_);
}

TRuleSet& RuleSet() {
    return RuleDocument().Data();
}

void ReplaceRuleSet(std::unique_ptr<TRuleSet> ruleSet) {
    RuleDocument().Replace(std::move(ruleSet));
}
