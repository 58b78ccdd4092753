/*
 * Turns one list of the rule document into a Qt table: each row is an element, or one entry of an
 * array inside an element. Show picks the list, folder and column table; AllRows then collects
 * index pairs that Cell, DisplayBytes and the rest resolve against the live document on each read.
 * Edits go the other way: text is checked by Parse, written inside a TRuleChange, and comes back
 * as document signals that set dirty flags until Refresh handles them. Sorting and filtering
 * reorder or thin out only the row pairs, not the document. Row pairs hold list positions, so they
 * must be rebuilt after elements are inserted or removed.
 */
#include "uSheetModel.h"

#include <QBrush>
#include <QColor>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <charconv>

#include "uPanelUtils.h"
#include "uQtText.h"

namespace {

// Windows-1251 letters folded to small ones, for finding and sorting regardless of capitals.
const std::array<unsigned char, 256>& FoldTable() {
    static const std::array<unsigned char, 256> table = [] {
        std::array<unsigned char, 256> t{};
        // Each byte first maps to itself, so digits, signs and small letters pass unchanged; the
        // loops below then override only the capitals.
        for (int c = 0; c < 256; ++c)
            t[static_cast<size_t>(c)] = static_cast<unsigned char>(c);
        for (int c = 'A'; c <= 'Z'; ++c)
            t[static_cast<size_t>(c)] = static_cast<unsigned char>(c + 32);
        // The capitals А to Я fill 0xC0 to 0xDF and their small forms lie 32 higher: 0xC0 becomes
        // 0xE0. Ё lies outside that block and needs the entry of its own below. Folded ё is 0xB8,
        // so by bytes it sorts before а.
        for (int c = 0xC0; c <= 0xDF; ++c)
            t[static_cast<size_t>(c)] = static_cast<unsigned char>(c + 32);
        t[0xA8] = 0xB8;  // Ё
        return t;
    }();
    return table;
}

// Folds byte by byte, so the result has the length of the input. Filter words must pass through
// here before HoldsFolded sees them, as that function folds only the text it searches.
std::string Folded(std::string_view text) {
    const auto& fold = FoldTable();
    std::string out(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i)
        out[i] = static_cast<char>(fold[static_cast<unsigned char>(text[i])]);
    return out;
}

// Whether a text holds a folded word, capitals or not.
bool HoldsFolded(std::string_view text, std::string_view word) {
    // An empty word is found in any text. This test must also come first because word[0] is read
    // below.
    if (word.empty()) return true;
    if (text.size() < word.size()) return false;
    const auto& fold = FoldTable();
    const auto first = static_cast<unsigned char>(word[0]);
    // The bound is written as a sum, and the length test above has already turned away texts
    // shorter than the word. A text of 5 bytes and a word of 3 give the starts 0, 1 and 2.
    for (size_t i = 0; i + word.size() <= text.size(); ++i) {
        if (fold[static_cast<unsigned char>(text[i])] != first) continue;
        size_t k = 1;
        while (k < word.size() &&
               fold[static_cast<unsigned char>(text[i + k])] == static_cast<unsigned char>(word[k]))
            ++k;
        if (k == word.size()) return true;
    }
    return false;
}

// Cuts at the first carriage return or line feed, whichever comes first; a text that begins with a
// line break gives an empty string.
std::string FirstLine(std::string_view text) {
    const size_t end = text.find_first_of("\r\n");
    return std::string(end == std::string_view::npos ? text : text.substr(0, end));
}

// Takes null, since ColumnAt returns null for the code, name and row columns of an array table;
// those count as neither number nor bool here.
bool IsNumberColumn(const TColumn* column) {
    return column && column->Field->IsNumber();
}
bool IsBoolColumn(const TColumn* column) {
    return column && column->Field->Type == TFieldType::Bool;
}

const QString kCodeCaption = QStringLiteral("Внутренний код");
const QString kNameCaption = QStringLiteral("Название");
const QString kRowCaption = QStringLiteral("Строка");

}  // namespace

// The element signals only set flags, and Changed makes Refresh act on them, so a step that
// touches many elements leads to one update of the view. The flags must therefore be set before
// Changed arrives.
TSheetModel::TSheetModel(TRuleDocument& document, QObject* parent)
    : QAbstractTableModel(parent), document_(document) {
    // Changes are gathered while a step is made and shown once the step is done.
    connect(&document_, &TRuleDocument::ElementChanged, this, [this](TElementRef ref, QObject*) {
        // A changed element may have left or entered the shown folder, or its array may have grown
        // or shrunk, so the rows are collected again. Without a folder, in a table of whole
        // elements, only the cells are redrawn: an edited row keeps its place even when a sort or
        // filter is on.
        if (ref.List == list_ && (folder_ > 0 || IsArrayTable()))
            structureDirty_ = true;
        else
            cellsDirty_ = true;  // names of referenced elements may change too
    });
    connect(&document_, &TRuleDocument::ElementInserted, this, [this](TElementRef ref) {
        if (ref.List == list_)
            structureDirty_ = true;
        else
            cellsDirty_ = true;
    });
    connect(&document_, &TRuleDocument::ElementRemoved, this, [this](TElementRef ref) {
        if (ref.List == list_)
            structureDirty_ = true;
        else
            cellsDirty_ = true;
    });
    connect(&document_, &TRuleDocument::GeneralChanged, this, [this] { cellsDirty_ = true; });
    connect(&document_, &TRuleDocument::SetReplaced, this, [this] {
        // The row pairs point into the set that was replaced, so they are dropped at once instead
        // of waiting for Refresh. The model stays empty, with no columns, until Show is called
        // again.
        beginResetModel();
        list_ = rlNone;
        table_ = nullptr;
        rows_.clear();
        endResetModel();
    });
    connect(&document_, &TRuleDocument::Changed, this, &TSheetModel::Refresh);
}

void TSheetModel::SetProblemMarks(std::function<bool(RuleList, int32_t)> marked) {
    marked_ = std::move(marked);
}

// Sorting and filter do not carry over from the sheet shown before. They are cleared ahead of
// AllRows, which would otherwise apply the old conditions to the new columns. A folder of 0 or
// less means the whole list. The table is kept as a pointer, so it must outlive its use here.
void TSheetModel::Show(RuleList list, int32_t folder, const TTableInfo* table) {
    beginResetModel();
    list_ = list;
    folder_ = folder;
    table_ = table;
    sortColumn_ = -1;
    filterText_.clear();
    words_.clear();
    conditions_.clear();
    rows_ = AllRows();
    structureDirty_ = cellsDirty_ = false;
    endResetModel();
}

// A list id out of range, as after the set is replaced, counts as an empty list, so VisitList is
// called only with an id inside the range.
int32_t TSheetModel::ListCount() const {
    if (list_ < 0 || list_ >= RuleListCount) return 0;
    return VisitList(Set(), list_, [](const auto& l) { return l.Count(); });
}

const TAtom* TSheetModel::ListElement(int32_t index) const {
    if (list_ < 0 || list_ >= RuleListCount) return nullptr;
    return VisitList(Set(), list_,
                     [&](const auto& l) -> const TAtom* { return l.GetByIndex(index); });
}

// Builds rows in list order. In an array table, elements with 2, 0 and 3 entries give the pairs
// (0,0), (0,1), (2,0), (2,1), (2,2): an element with an empty array has no row at all. In other
// tables the second number stays 0.
std::vector<TSheetModel::TRow> TSheetModel::AllRows() const {
    std::vector<TRow> rows;
    if (!table_) return rows;
    const int32_t count = ListCount();
    rows.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        const TAtom* element = ListElement(i);
        if (folder_ > 0 && FolderOf(list_, *element) != folder_) continue;
        if (IsArrayTable()) {
            const size_t n = table_->RowCount(*element);
            for (size_t r = 0; r < n; ++r)
                rows.push_back({i, static_cast<int32_t>(r)});
        } else {
            rows.push_back({i, 0});
        }
    }
    // The filter runs last and on whole pairs, so in an array table single entries can drop out
    // while others of the same element stay.
    if (!words_.empty() || !conditions_.empty())
        std::erase_if(rows, [&](const TRow& row) { return !RowMatches(row); });
    return rows;
}

// Collects the rows anew with the current filter and then puts the chosen sorting back. Because it
// is a model reset, views lose their selection and persistent indexes.
void TSheetModel::Rebuild() {
    beginResetModel();
    rows_ = AllRows();
    if (sortColumn_ >= 0) {
        const int column = sortColumn_;
        // The reset has to end before sort is called, as sort announces a layout change of its own
        // and the two must not nest. sort sets sortColumn_ again; if the column no longer exists
        // it returns early and the sheet stays unsorted.
        sortColumn_ = -1;
        endResetModel();
        sort(column, sortOrder_);
        return;
    }
    endResetModel();
}

void TSheetModel::Refresh() {
    if (structureDirty_) {
        // A rebuild makes views read every cell again, so it settles the cell flag too.
        structureDirty_ = cellsDirty_ = false;
        Rebuild();
        return;
    }
    if (cellsDirty_) {
        cellsDirty_ = false;
        // With no rows the last index would be row -1, which is no valid range to announce.
        if (!rows_.empty()) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    }
}

// Null stands for two cases: a column in front of the table's own ones, such as the code of an
// array entry, and a column out of range. Callers that must tell them apart also test IsArrayTable
// and the column number.
const TColumn* TSheetModel::ColumnAt(int column) const {
    if (!table_) return nullptr;
    const int k = column - SyntheticColumns();
    if (k < 0 || k >= static_cast<int>(table_->Columns.size())) return nullptr;
    return &table_->Columns[static_cast<size_t>(k)];
}

QString TSheetModel::Caption(int column) const {
    if (IsArrayTable() && column < 3) {
        const QString names[] = {kCodeCaption, kNameCaption, kRowCaption};
        return names[column];
    }
    const TColumn* c = ColumnAt(column);
    if (!c) return {};
    // The panel writes the damage and the reload as one line ("Ущерб 2 к 6 + 1", "ПД 3 / 1"); a
    // column needs a caption of its own.
    static const std::pair<const char*, QString> kOwn[] = {
        {"Attacks.DmgCount", QStringLiteral("Ущерб: кубов")},
        {"Attacks.DmgDice", QStringLiteral("Ущерб: граней")},
        {"Attacks.DmgBonus", QStringLiteral("Ущерб: добавка")},
        {"Attacks.ReloadAP", QStringLiteral("ПД перезарядки")},
    };
    for (const auto& [path, own] : kOwn)
        if (c->Path == path) return own;
    // A caption such as "Вес:" is written for a form and loses its colon here. A field with no
    // caption falls back to its path, so the header is not left blank.
    QString caption = ToQt(c->Field->CaptionText()).trimmed();
    if (caption.endsWith(QLatin1Char(':'))) caption.chop(1);
    return caption.isEmpty() ? QString::fromStdString(c->Path) : caption;
}

// Gives names that do not depend on the interface wording. Paste relies on the exact "Code" to
// find the column that picks the rows.
QString TSheetModel::Path(int column) const {
    if (IsArrayTable() && column < 3) {
        const char* names[] = {"Code", "Name", "Row"};
        return QString::fromLatin1(names[column]);
    }
    const TColumn* c = ColumnAt(column);
    return c ? QString::fromStdString(c->Path) : QString();
}

// Accepts the visible caption or the path, in any case. If two columns share a caption the
// leftmost wins, and the other can still be reached by its path.
int TSheetModel::ColumnOfName(const QString& name) const {
    const QString wanted = name.trimmed();
    for (int c = 0; c < columnCount(); ++c)
        if (Caption(c).compare(wanted, Qt::CaseInsensitive) == 0 ||
            Path(c).compare(wanted, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

const TAtom* TSheetModel::ElementAt(int row) const {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return nullptr;
    const TRow& r = rows_[static_cast<size_t>(row)];
    const TAtom* element = ListElement(r.Element);
    if (!element) return nullptr;
    // The array may have shrunk since rows_ was built, for example in the middle of a step before
    // Refresh runs; such a row yields null instead of an entry past the end.
    if (IsArrayTable() && static_cast<size_t>(r.Row) >= table_->RowCount(*element)) return nullptr;
    return element;
}

TElementRef TSheetModel::RefAt(int row) const {
    if (!ElementAt(row)) return {};
    return {list_, rows_[static_cast<size_t>(row)].Element};
}

size_t TSheetModel::ArrayRowAt(int row) const {
    if (row < 0 || row >= static_cast<int>(rows_.size())) return 0;
    return static_cast<size_t>(rows_[static_cast<size_t>(row)].Row);
}

// In an array table an element can own several rows; the first in the present order is returned.
// The index is a position in the list, not a code, and -1 means the element has no row, perhaps
// because the filter hides it.
int TSheetModel::RowOfElement(int32_t index) const {
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].Element == index) return static_cast<int>(i);
    return -1;
}

// Standard elements can be edited only in the master edition. A row that no longer resolves to an
// element is not editable either, which callers use as their range check.
bool TSheetModel::RowEditable(int row) const {
    const TAtom* element = ElementAt(row);
    return element && (MasterEdition || !element->Standard);
}

bool TSheetModel::ColumnEditable(int column) const {
    const TColumn* c = ColumnAt(column);
    if (!c) return false;  // the code, name and row of an array table
    const std::string_view key = c->Field->Key;
    // Only the element's own Code and Standard are locked. A field with the same key inside a
    // parent field is ordinary data and stays editable.
    if (!c->Parent && (key == "Code" || (key == "Standard" && !MasterEdition))) return false;
    return true;
}

// The central read for display, filter, sort and export. A text value is a view into the element,
// so it must be used or copied before that element is changed. The row column gives the entry
// number counted from 0, unlike the vertical header, which counts from 1.
TCellValue TSheetModel::Cell(const TRow& row, int column) const {
    const TAtom* element = ListElement(row.Element);
    if (!element) return {};
    if (IsArrayTable() && column < 3) {
        if (column == 0) return {element->Code, {}};
        if (column == 1) return {0, element->Name.View()};
        return {row.Row, {}};
    }
    const TColumn* c = ColumnAt(column);
    if (!c) return {};
    if (IsArrayTable() && static_cast<size_t>(row.Row) >= table_->RowCount(*element)) return {};
    return c->Read(*element, static_cast<size_t>(row.Row));
}

// The target list is asked for per element and entry, because the same column may refer to
// different lists in different rows. Code 0 means no reference and gives null.
const TAtom* TSheetModel::Referenced(const TRow& row, int column, int64_t code) const {
    const TColumn* c = ColumnAt(column);
    const TAtom* element = ListElement(row.Element);
    if (!c || !element || code == 0) return nullptr;
    const RuleList target = ListIdOfRuleList(c->RefTarget(*element, static_cast<size_t>(row.Row)));
    if (target == rlNone) return nullptr;
    return VisitList(Set(), target, [&](const auto& l) -> const TAtom* {
        return l.GetByIndex(l.IndexOfCode(static_cast<int32_t>(code)));
    });
}

// The result may point into the element, into a static string or into buffer. The caller must keep
// buffer alive while using the view, and the next call with the same buffer may overwrite it, so
// anything to be kept is copied first.
std::string_view TSheetModel::DisplayBytes(const TRow& row, int column, std::string& buffer) const {
    const TCellValue value = Cell(row, column);
    const TColumn* c = IsArrayTable() && column < 3 ? nullptr : ColumnAt(column);
    auto number = [&](int64_t v) -> std::string_view {
        // The longest 64-bit number, the smallest negative one, takes 20 characters with its sign,
        // so 24 are enough and the error code of to_chars needs no test.
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, v).ptr;
        buffer.assign(digits, end);
        return buffer;
    };
    if (!c) {
        if (IsArrayTable() && column == 1) return value.Text;
        return number(value.Int);
    }
    const TFieldInfo& f = *c->Field;
    if (!f.IsNumber()) return value.Text;
    if (f.Type == TFieldType::Bool) {
        // Static, because the returned view outlives this call.
        static const std::string yes = W("да"), no = W("нет");
        return value.Int ? yes : no;
    }
    if (f.Choices) {
        const auto words = f.Choices();
        // Choices may be numbered from something other than 0: with ChoiceBase 1 a stored 3 shows
        // words[2]. A value outside the words falls through and is shown as a number.
        const int64_t i = value.Int - f.ChoiceBase;
        if (i >= 0 && i < static_cast<int64_t>(words.size())) return words[static_cast<size_t>(i)];
    }
    if (f.Flags) {
        const auto words = f.Flags();
        buffer.clear();
        // Joins the words of the set bits: 5 has bits 0 and 2 and shows the first and third words
        // with a comma between. A set bit without a word is not shown, and a value of 0 gives an
        // empty cell.
        for (size_t bit = 0; bit < words.size() && bit < 32; ++bit)
            if (value.Int & (int64_t{1} << bit)) {
                if (!buffer.empty()) buffer += ", ";
                buffer += words[bit];
            }
        return buffer;
    }
    if (c->RefOf) {
        // No reference shows as an empty cell and a found one as the target's name. A code without
        // an element keeps its number behind a note, so that the user can see what is stored; if
        // the target is rlGeneral the bare number is shown.
        if (value.Int == 0) return {};
        if (const TAtom* target = Referenced(row, column, value.Int)) return target->Name.View();
        if (c->RefTarget(*ListElement(row.Element), static_cast<size_t>(row.Row)) != rlGeneral) {
            buffer = W("(неизвестно) ") + std::to_string(value.Int);
            return buffer;
        }
    }
    return number(value.Int);
}

QString TSheetModel::DisplayText(const TRow& row, int column, bool oneLine) const {
    std::string buffer;
    const std::string_view bytes = DisplayBytes(row, column, buffer);
    return ToQt(oneLine ? FirstLine(bytes) : bytes);
}

// Gives the stored value instead of its display form: a choice or flag set as its number, a
// reference as its code, a bool as true or false. Parse reads these forms back. Texts keep all
// their lines.
QString TSheetModel::PlainText(int row, int column) const {
    if (row < 0 || row >= rowCount()) return {};
    const TRow& r = rows_[static_cast<size_t>(row)];
    const TCellValue value = Cell(r, column);
    const TColumn* c = ColumnAt(column);
    if (IsArrayTable() && column == 1) return ToQt(value.Text);
    if (!c) return QString::number(value.Int);
    if (c->Field->Type == TFieldType::Bool)
        return value.Int ? QStringLiteral("true") : QStringLiteral("false");
    if (c->Field->IsNumber()) return QString::number(value.Int);
    return ToQt(value.Text);
}

RuleList TSheetModel::ReferenceList(int row, int column) const {
    const TColumn* c = ColumnAt(column);
    const TAtom* element = ElementAt(row);
    if (!c || !c->RefOf || !element) return rlNone;
    return ListIdOfRuleList(c->RefTarget(*element, ArrayRowAt(row)));
}

// The first entry, an empty name with code 0, lets the user clear the reference. It is there even
// when the column has no element list to choose from. The others follow in list order.
std::vector<std::pair<QString, int32_t>> TSheetModel::ReferenceChoices(int row, int column) const {
    std::vector<std::pair<QString, int32_t>> choices{{QString(), 0}};
    const RuleList target = ReferenceList(row, column);
    if (!IsElementList(target)) return choices;
    VisitList(Set(), target, [&](const auto& l) {
        choices.reserve(static_cast<size_t>(l.Count()) + 1);
        for (int32_t i = 0; i < l.Count(); ++i)
            choices.push_back({ToQt(l.GetByIndex(i)->Name), l.GetByIndex(i)->Code});
    });
    return choices;
}

// A table has no child rows, so any valid parent gets 0, as Qt expects of a flat model.
int TSheetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TSheetModel::columnCount(const QModelIndex& parent) const {
    if (parent.isValid() || !table_) return 0;
    return SyntheticColumns() + static_cast<int>(table_->Columns.size());
}

QVariant TSheetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const TRow& row = rows_[static_cast<size_t>(index.row())];
    const TAtom* element = ElementAt(index.row());
    if (!element) return {};
    const int column = index.column();
    const TColumn* c = ColumnAt(column);
    switch (role) {
        case Qt::DisplayRole:
            // Bool cells are drawn as a check box through CheckStateRole; text here would appear
            // next to the box.
            if (IsBoolColumn(c)) return {};
            return DisplayText(row, column, true);
        case Qt::EditRole:
            if (IsBoolColumn(c)) return Cell(row, column).Int != 0;
            if (c && c->Field->IsNumber() && !c->Field->Choices && !c->RefOf && !c->Field->Flags)
                return QString::number(Cell(row, column).Int);
            // The editor gets the whole text. If it got the first line only, as the cell does,
            // closing the editor would write the text back without its other lines.
            return DisplayText(row, column, false);
        case Qt::CheckStateRole:
            if (IsBoolColumn(c)) return Cell(row, column).Int ? Qt::Checked : Qt::Unchecked;
            return {};
        case Qt::ToolTipRole: {
            if (c && c->RefOf) {
                const int64_t code = Cell(row, column).Int;
                if (code == 0) return {};
                return QStringLiteral("%1 (код %2)").arg(DisplayText(row, column, false)).arg(code);
            }
            const QString full = DisplayText(row, column, false);
            // The cell shows the first line only, so a tooltip is offered when there are more
            // lines or when the text is over 40 characters long.
            if (full.contains(QLatin1Char('\n')) || full.size() > 40) return full;
            return {};
        }
        case Qt::TextAlignmentRole:
            if (IsNumberColumn(c) && !c->Field->Choices && !c->RefOf && !c->Field->Flags)
                return QVariant(Qt::AlignRight | Qt::AlignVCenter);
            return {};
        case Qt::ForegroundRole:
            // The problem mark comes before the grey of read-only rows, so a marked standard
            // element still shows red.
            if (marked_ && marked_(list_, element->Code)) return QBrush(QColor(Qt::red));
            if (!RowEditable(index.row())) return QBrush(QColor(Qt::darkGray));
            return {};
        case SortRole:
            // Plain numbers are returned as numbers, since as text "10" would come before "9".
            // Choices, flags and references are ordered by the words shown.
            if (IsNumberColumn(c) && !c->Field->Choices && !c->RefOf && !c->Field->Flags)
                return static_cast<qlonglong>(Cell(row, column).Int);
            return DisplayText(row, column, false);
        default:
            return {};
    }
}

QVariant TSheetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole) return section + 1;
        return {};
    }
    if (role == Qt::DisplayRole) return Caption(section);
    if (role == Qt::ToolTipRole)
        return QStringLiteral("%1 (%2)").arg(Caption(section), Path(section));
    return {};
}

Qt::ItemFlags TSheetModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (RowEditable(index.row()) && ColumnEditable(index.column())) {
        // A bool cell is made checkable and not editable, so a click reaches setData with
        // CheckStateRole and no text editor opens.
        if (IsBoolColumn(ColumnAt(index.column())))
            f |= Qt::ItemIsUserCheckable;
        else
            f |= Qt::ItemIsEditable;
    }
    return f;
}

// Turns typed or pasted text into a value without changing the document. A text value is a view
// into store, so store must stay alive and unmoved until the value is written. On failure the
// result is empty and error, if given, gets the reason. The row may be -1 when there is no element
// to read against; names of references cannot be resolved then, but their codes can.
std::optional<TCellValue> TSheetModel::Parse(int row, int column, const QString& input,
                                             std::string& store, QString* error) const {
    const TColumn* c = ColumnAt(column);
    const TAtom* element = ElementAt(row);
    auto fail = [&](const QString& why) -> std::optional<TCellValue> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (!c) return fail(QStringLiteral("столбец не редактируется"));
    const TFieldInfo& f = *c->Field;
    TCellValue value;
    // Blanks around a number or word are dropped, but in a text field they are part of the content
    // and are kept.
    const QString text = f.IsText() ? input : input.trimmed();
    if (f.Type == TFieldType::Bool) {
        static const QStringList yes = {QStringLiteral("true"), QStringLiteral("1"),
                                        QStringLiteral("да")};
        static const QStringList no = {QStringLiteral("false"), QStringLiteral("0"),
                                       QStringLiteral("нет"), QString()};
        if (yes.contains(text, Qt::CaseInsensitive))
            value.Int = 1;
        else if (no.contains(text, Qt::CaseInsensitive))
            value.Int = 0;
        else
            return fail(QStringLiteral("ожидается «да» или «нет»"));
    } else if (f.IsNumber()) {
        bool ok = false;
        // A number is tried before any word, so "12" in a reference column means code 12 even if
        // some element is named "12". This also lets the output of PlainText be read back for
        // choices, flags and references.
        value.Int = text.toLongLong(&ok);
        if (!ok && f.Choices) {
            const auto words = f.Choices();
            for (size_t i = 0; i < words.size() && !ok; ++i)
                if (ToQt(words[i]).trimmed().compare(text, Qt::CaseInsensitive) == 0) {
                    // The reverse of the display: the word at index 2 with ChoiceBase 1 gives 3.
                    value.Int = static_cast<int64_t>(i) + f.ChoiceBase;
                    ok = true;
                }
        }
        if (!ok && f.Flags) {
            // A flag set as the words of its bits, as the cell shows them ("a, b"); none is 0.
            const auto words = f.Flags();
            // Starts from 0 and adds one bit per word, so the first and third words give 1 | 4 =
            // 5, and an empty text gives 0. A single unknown word refuses the whole input instead
            // of dropping a flag silently.
            value.Int = 0;
            ok = true;
            for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
                bool known = false;
                for (size_t bit = 0; bit < words.size() && !known; ++bit)
                    if (ToQt(words[bit]).trimmed().compare(part.trimmed(), Qt::CaseInsensitive) ==
                        0) {
                        value.Int |= int64_t{1} << bit;
                        known = true;
                    }
                if (!known) return fail(QStringLiteral("нет признака «%1»").arg(part.trimmed()));
            }
        }
        if (!ok && c->RefOf && element) {
            if (text.isEmpty()) {
                value.Int = 0;
                ok = true;
            } else {
                const RuleList target =
                    ListIdOfRuleList(c->RefTarget(*element, row >= 0 ? ArrayRowAt(row) : 0));
                const std::string name = FromQt(text);
                if (target != rlNone)
                    VisitList(Set(), target, [&](const auto& l) {
                        // If several elements share the name, the first in the list is taken; the
                        // others have to be entered by code.
                        for (int32_t i = 0; i < l.Count() && !ok; ++i)
                            if (l.GetByIndex(i)->Name == name) {
                                value.Int = l.GetByIndex(i)->Code;
                                ok = true;
                            }
                    });
                if (!ok) return fail(QStringLiteral("нет элемента «%1»").arg(text));
            }
        }
        if (!ok) return fail(QStringLiteral("ожидается целое число"));
        // The limits apply to every number, whether it came from digits, a choice word, flags or a
        // reference name. The panel's lower bound is tested first so that its message is the one
        // shown.
        if (f.PanelMin != kNoPanelBound && value.Int < f.PanelMin)
            return fail(QStringLiteral("число должно быть не меньше %1").arg(f.PanelMin));
        if (value.Int < f.Min || value.Int > f.Max)
            return fail(QStringLiteral("число вне пределов от %1 до %2").arg(f.Min).arg(f.Max));
    } else {
        // Tested before the conversion, because texts are stored in Windows-1251 and a character
        // missing from it could not be kept.
        if (!TCp1251Validator::Representable(text))
            return fail(QStringLiteral("символы, которых нет в кодировке Windows-1251"));
        store = FromQt(text);
        value.Text = store;
    }
    // The column's own check has the last word for all types. For the two common text cases, too
    // long and empty, the reason is replaced with a clearer message.
    const std::string why = c->Check(value);
    if (!why.empty()) {
        if (f.IsText() && value.Text.size() > f.MaxLength)
            return fail(QStringLiteral("текст длиннее %1 символов").arg(f.MaxLength));
        if (f.IsText() && value.Text.empty())
            return fail(QStringLiteral("текст не может быть пустым"));
        return fail(QString::fromStdString(why));
    }
    return value;
}

QString TSheetModel::StepText(const QString& caption, int elements, const QString& name) {
    if (elements == 1) return QStringLiteral("изменение «%1»").arg(name);
    return QStringLiteral("Изменить «%1» у %2 элементов").arg(caption).arg(elements);
}

// Returns an empty string on success, else the message for the user. All rows are checked before
// the step begins, so a refusal leaves the document as it was. values[i] belongs to rows[i], so
// both must have the same length.
QString TSheetModel::SetValues(const std::vector<int>& rows, int column,
                               const std::vector<TCellValue>& values) {
    const TColumn* c = ColumnAt(column);
    if (!c || !ColumnEditable(column)) return QStringLiteral("Этот столбец не редактируется");
    for (int row : rows)
        if (!RowEditable(row))
            return QStringLiteral("Стандартный элемент «%1» не редактируется")
                .arg(ElementAt(row) ? ToQt(ElementAt(row)->Name) : QString());
    // The elements touched, each once, for the step's text.
    std::vector<int32_t> elements;
    for (int row : rows)
        elements.push_back(rows_[static_cast<size_t>(row)].Element);
    // unique removes only equal neighbours, hence the sort. Three rows of elements 4, 2 and 4
    // leave 2 and 4, and the step text speaks of two elements.
    std::sort(elements.begin(), elements.end());
    elements.erase(std::unique(elements.begin(), elements.end()), elements.end());
    if (elements.empty()) return {};
    const QString name = ToQt(ListElement(elements.front())->Name);
    TRuleChange change(document_,
                       StepText(Caption(column), static_cast<int>(elements.size()), name), this);
    // Rows and their places are read before the step, which may move rows of a sheet.
    std::vector<std::pair<TElementRef, size_t>> cells;
    cells.reserve(rows.size());
    for (int row : rows)
        cells.push_back({RefAt(row), ArrayRowAt(row)});
    for (size_t i = 0; i < cells.size(); ++i) {
        TAtom& element = change.Edit(cells[i].first);
        c->Write(element, cells[i].second, values[i]);
    }
    change.Commit();
    return {};
}

QString TSheetModel::SetText(const std::vector<int>& rows, int column, const QString& text) {
    // Sized once and never grown, because the values hold views into these strings; a short string
    // keeps its bytes inside the object, so moving it would break the view. The strings live until
    // SetValues has written them.
    std::vector<std::string> stores(rows.size());
    std::vector<TCellValue> values;
    values.reserve(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        QString error;
        // The same text is parsed anew for each row, as a reference name may lead to a different
        // list there. The first failure returns before anything is written.
        const auto value = Parse(rows[i], column, text, stores[i], &error);
        if (!value) return QStringLiteral("«%1»: %2").arg(Caption(column), error);
        values.push_back(*value);
    }
    return SetValues(rows, column, values);
}

// Check boxes and editors both become text, so they pass the same checks as SetText. No
// dataChanged is sent from here; the view is updated through the document's signals. The reason
// for a refusal is lost, and the view only learns false.
bool TSheetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid()) return false;
    QString text;
    if (role == Qt::CheckStateRole)
        text = value.toInt() == Qt::Checked ? QStringLiteral("true") : QStringLiteral("false");
    else if (role == Qt::EditRole)
        text = value.typeId() == QMetaType::Bool
                   ? (value.toBool() ? QStringLiteral("true") : QStringLiteral("false"))
                   : value.toString();
    else
        return false;
    return SetText({index.row()}, index.column(), text).isEmpty();
}

// Works in four stages: match the columns, match the rows, parse every cell, then write all in one
// change. An error in the first three returns its message with the document untouched. Messages
// count lines from 1, including the header.
QString TSheetModel::Paste(int row, int column, const QList<QStringList>& grid, bool header) {
    if (grid.isEmpty()) return {};
    // The columns the grid's columns go to.
    std::vector<int> columns;
    qsizetype first = 0;
    int codeColumn = -1;
    if (header) {
        first = 1;
        for (const QString& name : grid.front()) {
            const int c = ColumnOfName(name);
            // A blank header or one ending in " (имя)" becomes -1 and its cells are skipped; any
            // other unknown name stops the paste.
            if (c < 0 && !name.trimmed().isEmpty() && !name.endsWith(QStringLiteral(" (имя)")))
                return QStringLiteral("Строка 1: неизвестный столбец «%1»").arg(name);
            if (c >= 0 && Path(c) == QLatin1String("Code"))
                codeColumn = static_cast<int>(columns.size());
            columns.push_back(c);
        }
    } else {
        // The width comes from the first line. Columns past the right edge of the table are
        // dropped later, because ColumnEditable refuses them.
        for (qsizetype k = 0; k < grid.front().size(); ++k)
            columns.push_back(column + int(k));
    }
    // The row of each line: by code when the header names the code, else from the current row
    // down; -1 for a line that adds an element.
    std::vector<int> lineRows;
    QHash<qint64, int> seen;
    for (qsizetype line = first; line < grid.size(); ++line) {
        int target = -1;
        if (codeColumn >= 0) {
            const QString code = grid[line].value(codeColumn).trimmed();
            if (!code.isEmpty()) {
                bool ok = false;
                const qint64 wanted = code.toLongLong(&ok);
                // Lines that repeat a code go to successive rows with that code: in an array table
                // three lines with code 7 fill its first, second and third shown rows. nth is
                // lowered only on rows whose code matches. A code that is not a number, or has no
                // further row under the current filter, ends in the message below.
                int nth = seen.value(wanted);
                seen[wanted] = nth + 1;
                for (int r = 0; ok && r < rowCount(); ++r)
                    if (ElementAt(r)->Code == wanted && (!IsArrayTable() || true) && nth-- == 0) {
                        target = r;
                        break;
                    }
                if (target < 0)
                    return QStringLiteral("Строка %1: нет элемента с кодом %2")
                        .arg(line + 1)
                        .arg(code);
            }
        } else {
            // With a header but no code column the lines start at the top row, not the current
            // one. Without a header, current row 5 in a sheet of 8 rows and 4 lines gives rows 5,
            // 6, 7 and -1, so the last line adds an element.
            const int r = (header ? 0 : row) + static_cast<int>(line - first);
            target = r < rowCount() ? r : -1;
        }
        // New entries of an array are not created by pasting, so here a line without a row is an
        // error.
        if (target < 0 && IsArrayTable())
            return QStringLiteral("Строка %1: в таблице нет такой строки").arg(line + 1);
        lineRows.push_back(target);
    }

    // Every cell is read before anything changes; a new element reads its cells against the
    // kind's defaults, through the first row of the sheet's list for references.
    struct TCell {
        int Line;
        int Column;
        TCellValue Value;
    };
    std::vector<TCell> cells;
    std::vector<std::string> stores;
    // The reserve is needed for correctness, not just speed: the values in cells view these
    // strings, and growing the vector would move them. Lines times columns is the upper limit, 3
    // lines of 4 columns giving 12, so emplace_back stays within it.
    stores.reserve(static_cast<size_t>(grid.size()) * columns.size());
    for (size_t i = 0; i < lineRows.size(); ++i) {
        const QStringList& line = grid[static_cast<qsizetype>(i) + first];
        // A blank line with no row of its own is skipped, so an empty line at the end of the
        // pasted text does not add an element.
        if (line.size() == 1 && line.front().isEmpty() && lineRows[i] < 0) continue;
        for (size_t k = 0; k < columns.size() && k < static_cast<size_t>(line.size()); ++k) {
            const int c = columns[k];
            if (c < 0 || !ColumnEditable(c)) continue;
            const int r = lineRows[i];
            if (r >= 0 && !RowEditable(r))
                return QStringLiteral("Строка %1: стандартный элемент «%2» не редактируется")
                    .arg(static_cast<qsizetype>(i) + first + 1)
                    .arg(ToQt(ElementAt(r)->Name));
            stores.emplace_back();
            QString error;
            const auto value = Parse(r >= 0 ? r : (rowCount() > 0 ? 0 : -1), c,
                                     line[static_cast<qsizetype>(k)], stores.back(), &error);
            if (!value)
                return QStringLiteral("Строка %1, «%2»: %3")
                    .arg(static_cast<qsizetype>(i) + first + 1)
                    .arg(Caption(c), error);
            cells.push_back({static_cast<int>(i), c, *value});
        }
    }
    // Nothing to write, so no empty step is begun.
    if (cells.empty()) return {};

    TRuleChange change(document_, QStringLiteral("вставка в %1 строк").arg(lineRows.size()), this);
    std::vector<std::pair<TElementRef, size_t>> places(lineRows.size());
    for (size_t i = 0; i < lineRows.size(); ++i)
        if (lineRows[i] >= 0) places[i] = {RefAt(lineRows[i]), ArrayRowAt(lineRows[i])};
    for (size_t i = 0; i < lineRows.size(); ++i) {
        if (lineRows[i] >= 0) continue;
        bool used = false;
        for (const TCell& cell : cells)
            used = used || cell.Line == static_cast<int>(i);
        // A line that gave no cell, for instance one with only read-only columns, adds no element.
        if (!used) continue;
        TAtom& added = change.Append(list_);
        if (folder_ > 0) PlaceInFolder(list_, added, folder_);
        // The new element is taken to stand last in the list: with 5 elements before, its index is
        // 5. Adding at the end leaves the positions noted for the other lines valid.
        places[i] = {{list_, ListCount() - 1}, 0};
    }
    for (const TCell& cell : cells) {
        const auto& place = places[static_cast<size_t>(cell.Line)];
        if (!place.first.IsValid()) continue;
        TAtom& element = change.Edit(place.first);
        ColumnAt(cell.Column)->Write(element, place.second, cell.Value);
    }
    change.Commit();
    return {};
}

bool TSheetModel::RowMatches(const TRow& row) const {
    const int columns = columnCount();
    std::string buffer;
    // Every word must be found, but each may be in a different column. The search runs over the
    // displayed text, so a reference is found by its target's name and a choice by its word.
    for (const std::string& word : words_) {
        bool found = false;
        for (int c = 0; c < columns && !found; ++c)
            found = HoldsFolded(DisplayBytes(row, c, buffer), word);
        if (!found) return false;
    }
    for (const TCondition& cond : conditions_) {
        const TColumn* c = ColumnAt(cond.Column);
        // Comparison by number needs a value that was read as a whole number and a column without
        // choices or flags. A reference column can be asked either way: a number is compared with
        // the code, anything else with the shown name.
        const bool numeric = (IsNumberColumn(c) || !c) && cond.Number &&
                             !(c && (c->Field->Choices || c->Field->Flags));
        int cmp = 0;
        if (numeric) {
            const int64_t v = Cell(row, cond.Column).Int;
            cmp = v < *cond.Number ? -1 : (v > *cond.Number ? 1 : 0);
        } else {
            // Compares whole texts, not parts, so "=" needs the full text to match apart from
            // capitals. The order is that of the bytes, which puts Cyrillic letters after Latin
            // ones.
            const std::string a = Folded(DisplayBytes(row, cond.Column, buffer));
            const std::string b = Folded(FromQt(cond.Value));
            cmp = a.compare(b);
            cmp = cmp < 0 ? -1 : (cmp > 0 ? 1 : 0);
        }
        const QString& op = cond.Op;
        // The last branch stands for ">=", the only operator left, since the pattern in SetFilter
        // lets through just these seven.
        const bool ok = op == QLatin1String("=")    ? cmp == 0
                        : op == QLatin1String("!=") ? cmp != 0
                        : op == QLatin1String("<>") ? cmp != 0
                        : op == QLatin1String("<")  ? cmp < 0
                        : op == QLatin1String("<=") ? cmp <= 0
                        : op == QLatin1String(">")  ? cmp > 0
                                                    : cmp >= 0;
        if (!ok) return false;
    }
    return true;
}

// Splits the text into conditions and plain words, then rebuilds the rows, keeping the sorting.
// Returns a message about a column it could not find, or an empty string; the rest of the filter
// is applied in either case.
QString TSheetModel::SetFilter(const QString& text) {
    filterText_ = text;
    words_.clear();
    conditions_.clear();
    QString unknown;
    // Conditions first: a column's caption (which may hold blanks), an operator and a value.
    static const QRegularExpression condition(QStringLiteral(
        "([^\\s<>=!]+(?:\\s+[^\\s<>=!]+)*?)\\s*(<=|>=|!=|<>|=|<|>)\\s*(\"[^\"]*\"|\\S+)"));
    QString rest = text;
    auto it = condition.globalMatch(text);
    std::vector<std::pair<qsizetype, qsizetype>> taken;
    while (it.hasNext()) {
        const auto m = it.next();
        // The caption is the longest tail of the words before the operator that names a column.
        const QStringList words = m.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        int column = -1;
        qsizetype used = 0;
        // Words are dropped from the left until the remainder names a column. With a column "Вес",
        // the text "нож Вес >= 2" first tries "нож Вес", then "Вес"; used becomes 1 and "нож" is
        // left as a word to find.
        for (qsizetype k = 0; k < words.size() && column < 0; ++k) {
            column = ColumnOfName(words.mid(k).join(QLatin1Char(' ')));
            if (column >= 0) used = words.size() - k;
        }
        // The piece is not noted in taken, so it stays in rest and its parts are looked for as
        // plain words. If several columns are unknown, the last is reported.
        if (column < 0) {
            unknown = QStringLiteral("нет столбца «%1»").arg(m.captured(1));
            continue;
        }
        // The words before the caption stay words to find.
        for (qsizetype k = 0; k < words.size() - used; ++k)
            words_.push_back(Folded(FromQt(words[k])));
        TCondition cond;
        cond.Column = column;
        cond.Op = m.captured(2);
        QString value = m.captured(3);
        // Quotes allow a value with blanks in it and are not part of what is compared.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) &&
            value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        cond.Value = value;
        bool ok = false;
        const qint64 number = value.toLongLong(&ok);
        if (ok) cond.Number = number;
        conditions_.push_back(cond);
        taken.push_back({m.capturedStart(), m.capturedLength()});
    }
    // Removed from the back to the front, because each removal shifts everything after it and the
    // positions noted earlier must still fit.
    for (auto t = taken.rbegin(); t != taken.rend(); ++t)
        rest.remove(t->first, t->second);
    for (const QString& word : rest.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (TCp1251Validator::Representable(word)) words_.push_back(Folded(FromQt(word)));
    Rebuild();
    return unknown;
}

// Reorders rows_ and moves the persistent indexes along, so that selection and current cell stay
// with their entries. A column out of range, such as the -1 Qt uses for no sorting, leaves the
// order as it is.
void TSheetModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= columnCount()) return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Read only after the signal above, since views may store further persistent indexes in answer
    // to it.
    const QModelIndexList before = persistentIndexList();
    std::vector<TRow> oldRows = rows_;

    const TColumn* c = ColumnAt(column);
    const bool numeric = (!c && !(IsArrayTable() && column == 1)) ||
                         (IsNumberColumn(c) && !c->Field->Choices && !c->RefOf && !c->Field->Flags);
    // perm[i] is the old row that goes to place i. The keys are read once per row beforehand, so
    // comparisons do not have to build display texts again.
    std::vector<size_t> perm(rows_.size());
    for (size_t i = 0; i < perm.size(); ++i)
        perm[i] = i;
    if (numeric) {
        std::vector<int64_t> keys(rows_.size());
        for (size_t i = 0; i < rows_.size(); ++i)
            keys[i] = Cell(rows_[i], column).Int;
        std::stable_sort(perm.begin(), perm.end(), [&](size_t a, size_t b) {
            // Descending order swaps the comparison and does not reverse the result, so rows with
            // equal keys keep their present order either way. Sorting by one column and then
            // another thus leaves the first as the order within ties.
            return order == Qt::AscendingOrder ? keys[a] < keys[b] : keys[a] > keys[b];
        });
    } else {
        std::vector<std::string> keys(rows_.size());
        std::string buffer;
        for (size_t i = 0; i < rows_.size(); ++i)
            keys[i] = Folded(DisplayBytes(rows_[i], column, buffer));
        std::stable_sort(perm.begin(), perm.end(), [&](size_t a, size_t b) {
            return order == Qt::AscendingOrder ? keys[a] < keys[b] : keys[b] < keys[a];
        });
    }
    std::vector<TRow> sorted(rows_.size());
    std::vector<int> newRowOf(rows_.size());
    for (size_t i = 0; i < perm.size(); ++i) {
        sorted[i] = rows_[perm[i]];
        // The reverse of perm, from old row to new. Keys 30, 10, 20 ascending give perm 1, 2, 0
        // and newRowOf 2, 0, 1.
        newRowOf[perm[i]] = static_cast<int>(i);
    }
    rows_ = std::move(sorted);
    // Remembered so that Rebuild can restore the sorting after a filter or a change of rows.
    sortColumn_ = column;
    sortOrder_ = order;
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before)
        after.push_back(
            index.row() < static_cast<int>(newRowOf.size())
                ? this->index(newRowOf[static_cast<size_t>(index.row())], index.column())
                : QModelIndex());
    // The two lists must match item by item, and the indexes must be moved before layoutChanged
    // tells views to read them again.
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}
