// Small helpers the kind panels share (on the texts between the core's Windows-1251 bytes and Qt
// of uQtText): decimal numbers typed into edits, drop-down lists whose entries carry element codes,
// the two-column grids, and the store steps that keep a value the user did not change.
#pragma once

#include <QString>
#include <QTableView>
#include <QValidator>
#include <QVector>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "uQtText.h"

class QAbstractItemModel;
class QAbstractItemView;
class QComboBox;
class QLineEdit;
class QWidget;
class TStringList;

// The decimal 32-bit integer in a text (an optional sign and digits, blanks around it allowed);
// 0 when the text is not such a number. The result is then raised to lowerBound if below it.
int32_t ReadInt(const QString& text, int32_t lowerBound = std::numeric_limits<int32_t>::min());

// Store steps that change a field only when the user changed its edit: while the edit still reads
// what showing the field put there and nobody typed into it, the field keeps its value, so a
// loaded value the editor would never write (a negative price, say) survives a store of the
// element untouched. A number the user typed, even the one shown, is read with its lower bound.
void StoreInt(const QLineEdit* edit, int32_t& field,
              int32_t lowerBound = std::numeric_limits<int32_t>::min());
// Into a text of the rule set's head (a string) or of an element.
template <class Text>
void StoreText(const QLineEdit* edit, Text& field) {
    if (edit->text() != ToQt(field)) field = FromQt(edit->text());
}

// Named entries that carry codes: the choices of a drop-down list or the rows of a grid. Each
// entry keeps the bytes its text was made from, so a refill with the same names and codes is
// recognised and the texts already made are kept.
struct TEntries {
    std::vector<std::string> Bytes;
    QVector<QString> Texts;
    QVector<int32_t> Codes;

    int Count() const { return int(Codes.size()); }
    // The first entry carrying the code, or -1.
    int IndexOfCode(int32_t code) const { return int(Codes.indexOf(code)); }
};

// Builds new entries against the old ones: as long as every entry added equals the old entry at
// its place, nothing is converted or copied; Same() then tells that the old entries can stay.
class TEntryRefill {
  public:
    explicit TEntryRefill(const TEntries* old) : old_(old) {}
    void Add(int32_t code, std::string_view bytes);
    // An entry of the editor's own, such as "(отсутствует)".
    void AddText(int32_t code, const QString& text);
    void AddAll(const TStringList& list);
    // True when the entries added are exactly the old ones.
    bool Same() const { return same_ && old_ && added_ == old_->Count(); }
    // The new entries (the old ones copied when they are the same).
    TEntries Take();

  private:
    void Diverge();

    const TEntries* old_;
    TEntries new_;
    int added_ = 0;
    bool same_ = true;
};

// Replaces the entries of a combo box: an optional first entry carrying 0 (zeroEntry), then the
// lines of a string list, each entry carrying the line's value (an element's code) as its item
// data; nothing is selected afterwards. When the entries are those the box already shows, its
// model stays as it is, so showing element after element of a long list costs no new entries;
// any change of a name, a code, or of which elements are listed makes a new model. Emits the box's
// usual signals.
void FillCombo(QComboBox* combo, const TStringList& list, const QString& zeroEntry = QString());
// The entries a combo box shows when it was filled here, else nothing; a refill starts from them.
const TEntries* ComboEntries(const QComboBox* combo);
// The element list a combo box was filled from (its address), so that a click can follow an entry
// to its element; nothing when its entries name no element list.
void SetElementList(QComboBox* combo, const void* list);
const void* ElementListOf(const QComboBox* combo);
// Gives the box the refill's entries as FillCombo does.
void ApplyEntries(QComboBox* combo, TEntryRefill& refill);
// Fills a combo box straight from an element list (no string list in between, so an unchanged
// long list costs no allocation at all): an optional first entry carrying 0, then every element
// the filter takes, in list order, each carrying its code.
template <class List, class Filter>
void FillComboFrom(QComboBox* combo, const List& list, Filter take,
                   const QString& zeroEntry = QString()) {
    TEntryRefill refill(ComboEntries(combo));
    SetElementList(combo, &list);
    if (!zeroEntry.isEmpty()) refill.AddText(0, zeroEntry);
    for (const auto& element : list)
        if (take(element)) refill.Add(element.Code, element.Name);
    ApplyEntries(combo, refill);
}
template <class List>
void FillComboFrom(QComboBox* combo, const List& list, const QString& zeroEntry = QString()) {
    FillComboFrom(
        combo, list, [](const auto&) { return true; }, zeroEntry);
}
// The entries of a combo box whose list switches between a few sources (the attributes, the
// skills, ...): one model is kept for each source, so switching back and forth costs no new
// entries. Every fill still compares the entries with the source, so a model never offers an
// element that is gone or a name that changed.
class TChoiceModels : public QObject {
  public:
    explicit TChoiceModels(QComboBox* combo);
    // The entries last given for the source, to refill against.
    const TEntries* Entries(int source) const;
    // Shows the refill's entries for the source in the box, nothing selected.
    void Apply(int source, TEntryRefill& refill);

  private:
    QComboBox* combo_;
    std::vector<std::pair<int, QAbstractItemModel*>> models_;
};

// An entry for an element a choice shows though its group leaves it out: its name marked
// "(другая группа)". A file may hold such a value; it is shown as it is and kept unless another
// is chosen.
void AddOtherGroupEntry(TEntryRefill& refill, int32_t code, std::string_view name);
// Fills a perk choice: "(отсутствует)" carrying 0, then the perks of one group in list order,
// then the held perk when it is of another group.
void FillPerkChoice(QComboBox* combo, uint8_t perkGroup, int32_t held = 0);
// Selects the first entry carrying the code; selects nothing when no entry does. True if found.
bool SelectCode(QComboBox* combo, int32_t code);
// The code of the selected entry, or fallback when nothing is selected.
int32_t SelectedCode(const QComboBox* combo, int32_t fallback);

// Row height of the two-column grids: 15 pixels at 96 dots per inch, 18 otherwise; a font too
// tall for that row gets one pixel more than its own height.
int GridRowHeight(const QWidget* grid);
// The least height of a grid: the rows it shows at least, five, and its frame.
int GridLeastHeight(const QTableView* grid);

// The height of one row of edits and choice boxes in the kind panels: the font's height and a
// little room, so that the densest panel (a weapon with its attack) fits the kind box of the
// window's smallest size.
int ControlRowHeight(const QWidget* widget);
// Gives every edit, choice box and button inside the panel the row height.
void CompactControls(QWidget* panel);

class TGridModel;

// A two-column string grid with an invisible, but filled, header row: column 0 names an element
// (read-only, its code riding with it), column 1 holds a number the user may type. Rows are filled
// in one piece, so a grid of many thousand rows shows at once. Unless it is told otherwise, the
// number column takes a quarter of the grid's width (integer division) and the name column the
// rest less 2 pixels, kept so when the grid is resized; a vertical scroll bar, when shown, is not
// counted in the grid's width, so the number column never slides under it.
class TStringGrid : public QTableView {
    Q_OBJECT
  public:
    TStringGrid(const QString& objectName, const QString& nameHeader, const QString& valueHeader,
                QWidget* parent = nullptr);

    // Fills the rows: names and codes from the refill, the texts of column 1 from values (one a
    // row). Reports no edit. The current cell is left unset.
    void SetRows(TEntryRefill& rows, QVector<QString> values);
    int RowCount() const;
    // The names and codes of the rows, to refill against.
    const TEntries* Rows() const;
    QString Cell(int row, int column) const;
    int32_t RowCode(int row) const;
    // The number in column 1: text that is not a number and negative numbers count as 0.
    int32_t RowNumber(int row) const;
    // Sets a text of column 1 as showing does, reporting no edit.
    void ShowValue(int row, const QString& text);
    // Makes the number cell of the row the current cell.
    void SetCurrentRow(int row);
    // Commits a value still open in a cell editor, as leaving the grid would.
    void CommitOpenEditor();
    // Whether the column widths follow the quarter rule (on by default).
    void SetQuarterColumns(bool on);
    // Applies the column rule for the grid's present size.
    void ApplyColumnRule();

  signals:
    // The user changed the text of a cell (typed into it, or the model was written from outside
    // the show).
    void CellEdited(int row);
    // The user clicked a cell while the grid can be edited (a click on a read-only element's
    // grid, which only browses it, is no edit).
    void Touched();

  protected:
    // A scroll area hears of its viewport's resizes here: the grid's own and a scroll bar's
    // coming and going.
    void resizeEvent(QResizeEvent* event) override;

  private:
    TGridModel* model_;
    bool quarter_ = true;
};

class QListWidget;
// Makes a row of a list filled anew its current row again, reporting nothing (filling is the
// panel's flag); false when the list has no such row or it is the first, where a show starts.
bool ReselectRow(QListWidget* list, int row, bool& filling);

// Keeps the current line of a single-selection view highlighted: a click beside the lines or a
// Ctrl+click on the highlighted one would otherwise take the highlight away while the controls
// beside the view still edit that line. A view with no current line shows no highlight.
void KeepHighlight(QAbstractItemView* view);
// The row of the view's highlighted line, -1 when no line is highlighted.
int HighlightedRow(const QAbstractItemView* view);

// Takes the characters that Windows-1251 cannot represent out of a text, where it is typed or
// pasted, and keeps the others; the field it guards (its parent) says so (ReportUnstorable). The
// text is never changed on save.
class TCp1251Validator : public QValidator {
    Q_OBJECT
  public:
    explicit TCp1251Validator(QObject* parent = nullptr) : QValidator(parent) {}
    State validate(QString& input, int& pos) const override;
    // True when every character of the text has a Windows-1251 byte.
    static bool Representable(const QString& text);
    // The text without the characters that have no Windows-1251 byte; a position in it (when
    // given) moves back by what was taken before it.
    static QString Storable(const QString& text, int* pos = nullptr);

  private:
    mutable QString accepted_;  // the text last let through
};

// Tells the user, in a tip beside the field, that characters were left out of what was typed or
// pasted into it because a rule set cannot store them.
void ReportUnstorable(QWidget* field);
extern const QString kUnstorableMessage;
