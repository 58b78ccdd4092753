// The JSON form of a whole rule set: export writes every field of the rule set as JSON text,
// import builds a rule set from such text. Import refuses anything that would not save back to the
// same file: each refusal names the JSON path of the first fault and the reason.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "uRuleSetType.h"

// A JSON text that cannot become a rule set. What() reads "path: reason", or the reason alone when
// the fault concerns the document as a whole (a syntax error, a top level that is not an object).
class TJsonImportError : public std::runtime_error {
  public:
    TJsonImportError(std::string path, std::string reason);

    const std::string& Path() const { return path_; }
    const std::string& Reason() const { return reason_; }

  private:
    std::string path_;
    std::string reason_;
};

// Receives the JSON text of an export a piece after another.
using TJsonSink = std::function<void(std::string_view)>;

// How an export shares out its work: the threads that write runs of elements as JSON beside the
// one that reads them (none: all on the calling thread), and how many elements a run holds. The
// text is the same however it is shared out.
struct TExportWork {
    size_t Makers = ParallelThreads();
    size_t Run = 512;

    // The work for a set of about this many elements: a small one all on the calling thread.
    static TExportWork For(size_t elements);
};

// Writes the rule set as JSON to a stream, in pieces, so a huge set never sits twice in memory.
void ExportRuleSet(const TRuleSet& ruleSet, std::ostream& out);
// The same JSON text as one string.
std::string ExportRuleSet(const TRuleSet& ruleSet);
std::string ExportRuleSet(const TRuleSet& ruleSet, const TExportWork& work);
// The same JSON text, in pieces to a sink. A failure of the sink is raised here.
void ExportRuleSet(const TRuleSet& ruleSet, const TJsonSink& sink, const TExportWork& work);

// The JSON text of the rule set a file's bytes hold, exactly as ExportRuleSet writes the set that
// LoadFromBytes reads from them, made as the file is read: a run of elements is read, and written
// out while the next ones are read, so that the set is never whole in memory. False when the bytes
// are no rule-set file that LoadFromBytes would load (the sink has been given a part of the text
// by then).
bool ExportRuleFile(std::string_view bytes, const TJsonSink& sink);
bool ExportRuleFile(std::string_view bytes, const TJsonSink& sink, const TExportWork& work);

// Builds a rule set from JSON text; raises TJsonImportError on the first fault. Every field of
// the rule set must be present, with its type and within its range; keys the rule set does not
// have, or has once, are refused as they are met, so nothing in the text is silently lost. What
// the file would not give back as it is given is refused too: a text longer than maxText bytes (by
// default the most the file holds), one ending in U+0000, an empty text whose field reads back as
// a default that is not empty, the later references of the general data in a set whose Version is
// 100 or below, and anything after the JSON value.
std::unique_ptr<TRuleSet> ImportRuleSet(std::string_view json, size_t maxText = MaxStoredText);

// How an import shares out its work: the threads that read the elements of the lists beside the
// one that reads the document (none: all on the calling thread), a run of elements at a time.
// Whether the import may give the parts of the text it has read back to the system as it goes, so
// that a huge text and the set made of it are not both whole in memory: a text that then turns out
// not to be taken as it is read on several threads cannot be read again the plain way, which tells
// its first fault, and TJsonTextForgotten is raised for the caller to read it again and import it
// without threads. The set, or the fault told, is the same however the work is shared out.
struct TImportWork {
    size_t Readers = ParallelThreads();
    bool MayForget = false;
    size_t Run = 256;  // the elements a thread takes at a time, at most
    // The longest element (or record of one) read as a document of its own, in bytes: a longer
    // one is read a key and an item at a time, as the document around it is, so that what the
    // parser indexes at once stays small however the text is made.
    size_t WholeValue = size_t{1} << 20;

    // The work for a text of this many bytes: a small one all on the calling thread.
    static TImportWork For(size_t bytes);
};
class TJsonTextForgotten : public std::runtime_error {
  public:
    TJsonTextForgotten();
};
std::unique_ptr<TRuleSet> ImportRuleSet(std::string_view json, size_t maxText,
                                        const TImportWork& work);

// The room the reader needs after a text in memory: a text followed there by this many blanks
// (which are no part of it) is read where it lies, without a copy.
inline constexpr size_t JsonPadding = 64;
// ImportRuleSet of the first `size` bytes of a buffer, followed there by JsonPadding blanks; the
// bytes of a text that is refused may be overwritten.
std::unique_ptr<TRuleSet> ImportPaddedRuleSet(std::string& buffer, size_t size,
                                              size_t maxText = MaxStoredText);
std::unique_ptr<TRuleSet> ImportPaddedRuleSet(std::string& buffer, size_t size, size_t maxText,
                                              const TImportWork& work);
