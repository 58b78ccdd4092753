// Elements on their way from one rule set into another: on the clipboard (between the editor's
// windows and between editor programs) and into the document as one step. The clipboard holds
// the elements with everything they refer to as a small rule set of their own, in the bytes of a
// rule-set file under a type of this program's own, and the same elements as JSON text (the
// schema of the tool's export) for pasting into a text editor. A paste is the core's copy: what
// the elements refer to is matched with the target set, copied or cleared, and the copies take
// the codes after their lists' LastCode.
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "uCopy.h"
#include "uRuleDocument.h"

class QMimeData;

// The clipboard type of elements of a rule set.
inline constexpr char kElementsMimeType[] = "application/x-yart-elements";

// The editor's list of a list of the core and back.
TListId ListIdOfRuleList(RuleList list);
RuleList RuleListOfId(TListId list);

// The elements of a set (with what they refer to) for the clipboard: our type and JSON text.
QMimeData* ElementsToMimeData(const TRuleSet& set, const std::vector<TElementRef>& elements);
// The elements of the clipboard; nothing when it holds none of ours or they are damaged.
std::optional<TCopySource> ElementsFromMimeData(const QMimeData* data);

// The bytes of our clipboard type for the items of a source, and the source they give back.
QByteArray EncodeElements(const TCopySource& source);
std::optional<TCopySource> DecodeElements(const QByteArray& bytes);

// The elements (items and what they refer to) as JSON text: {"LevelName": ..., "Selected":
// [{"list", "code"}] (the items), then each list that holds any as the export writes it}.
QByteArray ElementsJson(const TCopySource& source);

// Pastes the plan's copies into the document as one step named `text` and returns their places.
// The plan was made with PlanCopy(from, document.Set(), ...) on the set as it is now. More than
// kPasteToldAtOnce copies are told to the views as the whole set made anew (SetReplaced), as
// the tree takes one build of a large set faster than thousands of single insertions.
inline constexpr size_t kPasteToldAtOnce = 500;
std::vector<TElementRef> PasteElements(TRuleDocument& document, const TRuleSet& from,
                                       const TCopyPlan& plan, const QString& text,
                                       QObject* origin = nullptr);
