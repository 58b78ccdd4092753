// The standard kernel 2.01: 124 standard attributes and 35 standard properties.
#pragma once

class TRuleSet;

void BuildStandardKernel(TRuleSet& ruleSet);
