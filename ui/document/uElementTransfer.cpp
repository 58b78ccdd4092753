/*
 * Carries elements out of a rule set as clipboard data and back into a document. Copying extracts
 * the chosen elements, with what they refer to, into a small set and writes it twice: as bytes for
 * pasting and as JSON for reading. Only the bytes are ever read back, and they are checked before
 * a source is returned. Pasting follows a plan made beforehand: the copies are built in a scratch
 * set, then their records are put into elements appended to the document within one step.
 */
#include "uElementTransfer.h"

#include <QMimeData>
#include <QSignalBlocker>
#include <array>

#include "uFields.h"

namespace {

// The head of our clipboard bytes; the number changes with their layout.
constexpr char kMagic[] = "YART-ELEMENTS 1\n";

// Indexed by the value of RuleList, so the order must follow that enumeration. A new list needs
// its entry at the matching place, as std::array fills missing entries with zero values without an
// error.
constexpr std::array<TListId, RuleListCount> kIdsOfLists = {
    liAttributes, liClasses, liRaces,  liPerks, liTraits,     liSkillGroups,
    liSkills,     liWeapons, liArmors, liItems, liCritTables, liSpells};

// Writes the lowest byte first whatever the machine's own order: 258 becomes 02 01 00 00. The
// shifts work on the unsigned value, so negative numbers keep their bit pattern.
void PutInt32(QByteArray& bytes, int32_t value) {
    const auto v = static_cast<uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8)
        bytes.append(static_cast<char>((v >> shift) & 0xFF));
}

int32_t Int32At(const QByteArray& bytes, qsizetype at) {
    uint32_t v = 0;
    // Each byte goes through uint8_t before widening; a signed char of FF would otherwise spread
    // ones over the higher bytes. The caller makes sure that four bytes are there.
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(uint8_t(bytes[at + i])) << (8 * i);
    return static_cast<int32_t>(v);
}

// JSON text of the values of the rule set's field descriptions, in their order.
class TJsonText : public TValueWriter {
  public:
    explicit TJsonText(QByteArray& out) : out_(out) {}

    void Null() override { Value("null"); }
    void Bool(bool value) override { Value(value ? "true" : "false"); }
    void Int(int64_t value) override { Value(QByteArray::number(qlonglong(value))); }
    void Text(std::string_view cp1251) override { Value(Quoted(Cp1251ToUtf8(cp1251))); }
    void BeginObject() override { Open('{'); }
    void Key(std::string_view key) override {
        Separate();
        out_ += Quoted(std::string(key)) + ": ";
        keyed_ = true;
    }
    void EndObject() override { Close('}'); }
    void BeginArray() override { Open('['); }
    void EndArray() override { Close(']'); }

    static QByteArray Quoted(const std::string& utf8) {
        QByteArray q = "\"";
        for (char c : utf8) {
            const auto b = static_cast<unsigned char>(c);
            if (c == '"' || c == '\\') {
                q += '\\';
                q += c;
            } else if (c == '\n') {
                q += "\\n";
            } else if (c == '\r') {
                q += "\\r";
            } else if (c == '\t') {
                q += "\\t";
            } else if (b < 0x20) {
                q += QByteArray("\\u00") + QByteArray::number(b, 16).rightJustified(2, '0');
            } else {
                q += c;
            }
        }
        return q + '"';
    }

  private:
    // Writes the comma before a value or key, not after, so no container ends in one. For {"a": 1,
    // "b": 2}, key a finds the object still empty, the 1 is skipped because its key was just
    // written, and key b gets the comma.
    void Separate() {
        if (keyed_) return;
        if (!first_.empty()) {
            if (!first_.back()) out_ += ", ";
            first_.back() = false;
        }
    }
    void Value(const QByteArray& text) {
        Separate();
        keyed_ = false;
        out_ += text;
    }
    void Open(char bracket) {
        // The bracket is itself a value of the enclosing container, so it is written before the
        // new level is pushed; the other way round the comma would be decided by the wrong level.
        Value(QByteArray(1, bracket));
        first_.push_back(true);
    }
    void Close(char bracket) {
        first_.pop_back();
        out_ += bracket;
    }

    QByteArray& out_;
    std::vector<bool> first_;  // per open container: nothing written in it yet
    bool keyed_ = false;       // a key was written, its value comes next
};

}  // namespace

TListId ListIdOfRuleList(RuleList list) {
    const auto i = static_cast<int32_t>(list);
    return i >= 0 && i < RuleListCount ? kIdsOfLists[static_cast<size_t>(i)] : liNone;
}

// A list that is not in the table gives rlGeneral, so callers sort out such ids first if they
// matter.
RuleList RuleListOfId(TListId list) {
    for (size_t i = 0; i < kIdsOfLists.size(); ++i)
        if (kIdsOfLists[i] == list) return static_cast<RuleList>(i);
    return rlGeneral;
}

// Layout: the head, the item count, a list and an index for each item, then the set's bytes up to
// the end. With two items the set starts at byte 16 + 4 + 2 * 8 = 36.
QByteArray EncodeElements(const TCopySource& source) {
    QByteArray bytes(kMagic);
    PutInt32(bytes, static_cast<int32_t>(source.Items.size()));
    for (const TCopyItem& item : source.Items) {
        PutInt32(bytes, item.List);
        PutInt32(bytes, item.Index);
    }
    const std::string set = source.Set->SaveToBytes();
    bytes.append(set.data(), static_cast<qsizetype>(set.size()));
    return bytes;
}

std::optional<TCopySource> DecodeElements(const QByteArray& bytes) {
    // Leaves out the terminating zero of the literal, which EncodeElements does not write either.
    const qsizetype head = sizeof(kMagic) - 1;
    if (!bytes.startsWith(kMagic) || bytes.size() < head + 4) return std::nullopt;
    const int32_t count = Int32At(bytes, head);
    // Divides the bytes left instead of multiplying an unchecked count, which could overflow. With
    // 20 bytes left there is room for two items, so a count of 3 is refused.
    if (count <= 0 || (bytes.size() - head - 4) / 8 < count) return std::nullopt;
    TCopySource source;
    source.Set = std::make_unique<TRuleSet>();
    const qsizetype setAt = head + 4 + qsizetype{count} * 8;
    // The texts are read exactly, so the elements are those that were copied, empty texts too.
    if (!source.Set->LoadFromBytes(
            std::string_view(bytes.constData() + setAt, static_cast<size_t>(bytes.size() - setAt)),
            true))
        return std::nullopt;
    for (int32_t i = 0; i < count; ++i) {
        const TCopyItem item{static_cast<RuleList>(Int32At(bytes, head + 4 + qsizetype{i} * 8)),
                             Int32At(bytes, head + 8 + qsizetype{i} * 8)};
        // The list number is checked before ElementAt uses it, and the index against the set
        // loaded above. One bad item rejects the whole content.
        if (item.List < 0 || item.List >= RuleListCount ||
            !ElementAt(*source.Set, item.List, item.Index))
            return std::nullopt;
        source.Items.push_back(item);
    }
    return source;
}

// The items must point at existing elements of the source's set, because their codes are read
// without a check.
QByteArray ElementsJson(const TCopySource& source) {
    const TRuleSet& set = *source.Set;
    QByteArray out = "{\n  \"LevelName\": " + TJsonText::Quoted(Cp1251ToUtf8(set.LevelName)) +
                     ",\n  \"Selected\": [";
    for (size_t i = 0; i < source.Items.size(); ++i) {
        const TCopyItem& item = source.Items[i];
        out += (i == 0 ? "" : ", ") + QByteArray("{\"list\": \"") +
               QByteArray(RuleListKey(item.List).data()) +
               "\", \"code\": " + QByteArray::number(ElementAt(set, item.List, item.Index)->Code) +
               "}";
    }
    out += "]";
    ForEachRuleList(set, [&](RuleList list, const auto& elements) {
        if (elements.Count() == 0) return;
        out += ",\n  \"" + QByteArray(RuleListKey(list).data()) +
               "\": {\"LastCode\": " + QByteArray::number(elements.LastCode) + ", \"Elements\": [";
        bool first = true;
        for (const auto& element : elements) {
            out += first ? "\n    " : ",\n    ";
            first = false;
            // A fresh writer has no open container and so writes no comma before the element; the
            // loop puts in those between elements.
            TJsonText writer(out);
            ElementValue(element).Write(writer);
        }
        out += "]}";
    });
    out += "\n}\n";
    return out;
}

QMimeData* ElementsToMimeData(const TRuleSet& set, const std::vector<TElementRef>& elements) {
    std::vector<TCopyItem> items;
    for (const TElementRef& ref : elements)
        if (ref.List >= 0 && ref.List < kListCount)
            items.push_back({RuleListOfId(ref.List), ref.Index});
    const TCopySource source = ExtractForCopy(set, items);
    // Created without a parent: the caller owns it until it passes it on, for example to the
    // clipboard.
    auto* data = new QMimeData;
    data->setData(QString::fromLatin1(kElementsMimeType), EncodeElements(source));
    data->setText(QString::fromUtf8(ElementsJson(source)));
    return data;
}

std::optional<TCopySource> ElementsFromMimeData(const QMimeData* data) {
    const QString type = QString::fromLatin1(kElementsMimeType);
    if (!data || !data->hasFormat(type)) return std::nullopt;
    return DecodeElements(data->data(type));
}

std::vector<TElementRef> PasteElements(TRuleDocument& document, const TRuleSet& from,
                                       const TCopyPlan& plan, const QString& text,
                                       QObject* origin) {
    // The copies are made, their references rewired, in a set of their own; the step then takes
    // each one's record.
    TRuleSet copies;
    ApplyCopy(from, copies, plan);
    // Many elements are told to the views once, as a set made anew (the tree is built again in
    // one pass), instead of element by element.
    const bool many = plan.Copies.size() > kPasteToldAtOnce;
    std::vector<TElementRef> pasted;
    bool made = false;
    {
        // With a null pointer the blocker does nothing. For many copies it silences the document
        // until the end of this block, which has to close before the signals are emitted by hand
        // below.
        const QSignalBlocker quiet(many ? &document : nullptr);
        // Counts the copies taken so far from each list, as the scratch set holds them in plan
        // order. For race, perk, race the indexes are 0, 0 and 1.
        std::array<int32_t, RuleListCount> next{};
        pasted.reserve(plan.Copies.size());
        TRuleChange step(document, text, origin);
        for (const TCopiedElement& copy : plan.Copies) {
            const TAtom* element =
                ElementAt(copies, copy.From.List, next[static_cast<size_t>(copy.From.List)]++);
            const std::string record = TRuleDocument::Snapshot(*element);
            const TListId list = ListIdOfRuleList(copy.From.List);
            TAtom& added = step.Append(list);
            // Restoring the record overwrites the code too, so the one Append gave is kept aside
            // and put back.
            const int32_t given = added.Code;
            TRuleDocument::Restore(added, record);
            added.Code = given;  // the list knows it under the code it handed out
            const TElementRef ref{
                list, VisitList(document.Set(), list, [](const auto& l) { return l.LastIndex(); })};
            // A code above LastCode that an element has already is passed over.
            if (given != copy.Code) step.SetCode(ref, copy.Code);
            pasted.push_back(ref);
        }
        made = step.Commit();
    }
    // Without a committed step there are no places to report, and the views are told nothing.
    if (!made) return {};
    if (many) {
        emit document.SetReplaced();
        emit document.ModifiedChanged(document.Modified());
        emit document.Changed();
    }
    return pasted;
}
