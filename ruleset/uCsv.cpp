/*
 * Writes single CSV fields and reads CSV text back record by record, using the same quoting rule
 * both ways: a field may stand in double quotes, and a quote inside it is doubled. The separator
 * can be guessed from the first line and then handed to the reader, which keeps its position
 * between calls and gives out one record per call until only line breaks remain. Fields are views,
 * into the text itself where possible, so that text must outlive them.
 */
#include "uCsv.h"

TCsvError::TCsvError(size_t line, const std::string& reason)
    : std::runtime_error(std::to_string(line) + ": " + reason), line_(line), reason_(reason) {}

void AppendCsvField(std::string& out, std::string_view text, char separator) {
    bool quote = false;
    for (char c : text)
        if (c == separator || c == '"' || c == '\r' || c == '\n') {
            quote = true;
            break;
        }
    if (!quote) {
        out.append(text);
        return;
    }
    out += '"';
    size_t from = 0;
    // Each piece is copied up to and including its quote, then a second quote follows: a"b is
    // written as "a""b".
    for (size_t q = text.find('"'); q != std::string_view::npos; q = text.find('"', from)) {
        out.append(text.substr(from, q + 1 - from));
        out += '"';
        from = q + 1;
    }
    out.append(text.substr(from));
    out += '"';
}

namespace {

std::string_view WithoutBom(std::string_view text) {
    if (text.starts_with(kUtf8Bom)) text.remove_prefix(kUtf8Bom.size());
    return text;
}

}  // namespace

char DetectCsvSeparator(std::string_view text) {
    text = WithoutBom(text);
    bool quoted = false, tab = false, semicolon = false, comma = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;  // a doubled quote turns it off and on again
            continue;
        }
        if (quoted) continue;
        if (c == '\n' || c == '\r') break;
        tab = tab || c == '\t';
        semicolon = semicolon || c == ';';
        comma = comma || c == ',';
    }
    // A tab wins over a semicolon, and a semicolon over a comma, however often each occurs: a,b;c
    // gives ';'. A line with none of them gives ','.
    return tab ? '\t' : semicolon ? ';' : ',';
}

TCsvReader::TCsvReader(std::string_view text, char separator)
    : text_(WithoutBom(text)), separator_(separator) {}

bool TCsvReader::Next(std::vector<std::string_view>& fields) {
    // An empty line with more text after it is still a record, of one empty field.
    fields.clear();
    // Only line breaks are left: the end, with nothing but empty lines there.
    if (text_.find_first_not_of("\r\n", pos_) == std::string_view::npos) {
        pos_ = text_.size();
        return false;
    }
    // Counts records, so line breaks inside a quoted field do not raise it.
    ++line_;
    size_t quotedCount = 0;
    const size_t end = text_.size();
    while (true) {
        if (pos_ < end && text_[pos_] == '"') {
            // A quoted field: up to the quote that is not doubled.
            const size_t start = ++pos_;
            std::string* own = nullptr;
            size_t from = start;
            while (true) {
                const size_t q = text_.find('"', pos_);
                if (q == std::string_view::npos) throw TCsvError(line_, "a quote is not closed");
                if (q + 1 < end && text_[q + 1] == '"') {
                    // Only a field with a doubled quote needs a string of its own. These strings
                    // are used again for the next record, so such views last only until the next
                    // call.
                    if (!own) {
                        if (quotedCount == unquoted_.size()) unquoted_.emplace_back();
                        own = &unquoted_[quotedCount++];
                        own->clear();
                    }
                    own->append(text_.substr(from, q + 1 - from));
                    pos_ = from = q + 2;
                    continue;
                }
                if (own) {
                    own->append(text_.substr(from, q - from));
                    fields.emplace_back(*own);
                } else {
                    fields.push_back(text_.substr(start, q - start));
                }
                pos_ = q + 1;
                break;
            }
            if (pos_ < end && text_[pos_] != separator_ && text_[pos_] != '\r' &&
                text_[pos_] != '\n')
                throw TCsvError(line_, "text after the closing quote of a field");
        } else {
            size_t stop = pos_;
            while (stop < end && text_[stop] != separator_ && text_[stop] != '\r' &&
                   text_[stop] != '\n')
                ++stop;
            fields.push_back(text_.substr(pos_, stop - pos_));
            pos_ = stop;
        }
        if (pos_ >= end) return true;
        const char c = text_[pos_++];
        // After a separator another field always follows, even at the end of the text: "a," gives
        // two fields, the second empty.
        if (c == separator_) continue;
        if (c == '\r' && pos_ < end && text_[pos_] == '\n') ++pos_;
        return true;
    }
}
