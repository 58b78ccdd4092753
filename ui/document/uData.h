// The editor's one document and its rule set.
#pragma once

#include <memory>

#include "uRuleDocument.h"

// The document: the current rule set, its file state and its history. Created with a new,
// unmodified set at first use; it lives until the program ends. With several windows open, it is
// the document of the window being worked in (UseDocument).
TRuleDocument& RuleDocument();
// Makes a document the one RuleDocument gives (the windows switch it as they are worked in);
// none gives back the program's own first document.
void UseDocument(TRuleDocument* document);
// The document RuleDocument gives while it lives, the one before again afterwards.
class TUsingDocument {
  public:
    explicit TUsingDocument(TRuleDocument& document);
    ~TUsingDocument();
    TUsingDocument(const TUsingDocument&) = delete;
    TUsingDocument& operator=(const TUsingDocument&) = delete;

  private:
    TRuleDocument* before_;
};
// The current rule set, to read. The editor changes it only through steps of the document; the
// set may be changed directly only where no history is kept (a test making its fixture).
TRuleSet& RuleSet();
// Makes a new rule set the current one (RuleDocument().Replace), destroying the old one.
void ReplaceRuleSet(std::unique_ptr<TRuleSet> ruleSet);
