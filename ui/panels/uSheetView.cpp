/*
 * Shows one list of the rule set, or one array of its elements, as a grid that can be filtered,
 * copied, pasted into and changed many rows at a time. TSheetView sets tabs, a filter and a
 * message line around a TSheetTable, all over one TSheetModel. Cell edits pass through
 * TSheetDelegate, bulk changes through TSheetChangeDialog and clipboard text through the table;
 * they end in the model's SetText, SetValues or Paste, whose error text comes back to ShowMessage.
 * Opening, deleting, duplicating, cutting and pasting whole elements are handed on as signals.
 * ShowList fills tables_, which the tabs index, and RestoreColumns follows each Show because the
 * column layout is kept per table.
 */
#include "uSheetView.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSettings>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <set>

#include "uCsv.h"
#include "uPanelUtils.h"
#include "uQtText.h"
#include "uSettings.h"

namespace {

// The caption of the sheet of an array, by the array's key.
QString ArrayCaption(std::string_view key) {
    if (key == "Skills") return QStringLiteral("Умения");
    if (key == "Changes") return QStringLiteral("Изменения");
    if (key == "Attacks") return QStringLiteral("Атаки");
    if (key == "Events") return QStringLiteral("События");
    if (key == "Demands") return QStringLiteral("Требования");
    // A key with no caption above is shown as it is, so an array added to the description still
    // gets a readable tab.
    return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

// Tells whether arithmetic on a column makes sense. Booleans, choices, references and flags are
// left out even where the field counts as a number, since adding to a code or multiplying a choice
// would give an unrelated value. A null column, such as the element's code or name in an array
// table, gives false.
bool IsPlainNumber(const TColumn* c) {
    return c && c->Field->IsNumber() && c->Field->Type != TFieldType::Bool && !c->Field->Choices &&
           !c->RefOf && !c->Field->Flags;
}

// The key holds the table's name, so a list and each of its arrays keep separate layouts. For a
// table named T and "widths" it is "sheets/T/widths".
QString SettingsKey(const TSheetModel* model, const char* what) {
    return QStringLiteral("sheets/%1/%2")
        .arg(QString::fromStdString(model->Table() ? model->Table()->Name : std::string()),
             QLatin1String(what));
}

}  // namespace

// ---- the table ---------------------------------------------------------------------------------

TSheetTable::TSheetTable(QWidget* parent) : QTableView(parent) {
    setObjectName(QStringLiteral("ceSheet"));
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    // Tab moves the focus out of the table instead of walking through its cells.
    setTabKeyNavigation(false);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    // With one fixed height for every row the header need not measure contents, which matters for
    // long lists.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setHighlightSections(true);
    horizontalHeader()->setSortIndicatorShown(true);
    // The indicator is set to no column before sorting is switched on, because setSortingEnabled
    // sorts at once by the indicated column. In this order the sheet starts in the order of the
    // list.
    horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    setSortingEnabled(true);
}

// Gives the rows touched by the selection, without repeats and in ascending order; the set does
// both. The change dialog numbers its sequence in this order. When nothing is selected the current
// row stands in, so the result is empty only without a current cell as well. The table needs its
// model first, since selectionModel() is null until then.
std::vector<int> TSheetTable::SelectedRows() const {
    std::set<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedIndexes())
        rows.insert(index.row());
    if (rows.empty() && currentIndex().isValid()) rows.insert(currentIndex().row());
    return {rows.begin(), rows.end()};
}

// Writes the selection as lines of separated fields. A partial selection becomes the grid of every
// touched row by every touched column, with cells outside the selection left empty: picking (2, 1)
// and (4, 3) gives two lines of two fields, "a, empty" and "empty, b". This keeps the columns
// aligned when the text is pasted elsewhere.
QString TSheetTable::CopyText(bool csv) const {
    TSheetModel* sheet = Sheet();
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    if (selected.isEmpty()) return {};
    std::set<int> rows;
    std::set<int> columns;
    for (const QModelIndex& index : selected) {
        rows.insert(index.row());
        columns.insert(index.column());
    }
    // Whole rows come with every shown column and the header line.
    bool wholeRows = true;
    // One partly selected row is enough to turn off the whole-row form, so lines of a mixed
    // selection still have the same fields.
    for (int row : rows)
        wholeRows = wholeRows && selectionModel()->isRowSelected(row, {});
    if (wholeRows) {
        columns.clear();
        for (int c = 0; c < sheet->columnCount(); ++c)
            if (!isColumnHidden(c)) columns.insert(c);
    }
    const char separator = csv ? ',' : '\t';
    std::string out;
    auto field = [&](const QString& text) { AppendCsvField(out, text.toStdString(), separator); };
    auto line = [&](const std::vector<QString>& fields) {
        for (size_t i = 0; i < fields.size(); ++i) {
            if (i) out += separator;
            field(fields[i]);
        }
        out += kCsvLineEnd;
    };
    // The header uses Path rather than the caption. PasteText finds columns by either through
    // ColumnOfName, so copied rows can be pasted back by column name.
    if (wholeRows) {
        std::vector<QString> header;
        for (int c : columns)
            header.push_back(sheet->Path(c));
        line(header);
    }
    for (int row : rows) {
        std::vector<QString> fields;
        for (int c : columns)
            fields.push_back(wholeRows || selectionModel()->isSelected(sheet->index(row, c))
                                 ? sheet->PlainText(row, c)
                                 : QString());
        line(fields);
    }
    return QString::fromStdString(out);
}

// Gives the elements of the selection only when each of its rows is selected whole; one partial
// row makes the result empty, and Copy then offers cells alone. The current row that SelectedRows
// falls back on fails the same test if it is not selected. In an array table a row is a part of an
// element, so nothing is returned.
std::vector<TElementRef> TSheetTable::WholeRowElements() const {
    std::vector<TElementRef> refs;
    if (Sheet()->IsArrayTable()) return refs;
    for (int row : SelectedRows()) {
        if (!selectionModel()->isRowSelected(row, {})) return {};
        const TElementRef ref = Sheet()->RefAt(row);
        if (ref.IsValid()) refs.push_back(ref);
    }
    return refs;
}

void TSheetTable::Copy() {
    const QString tsv = CopyText(false);
    if (tsv.isEmpty()) return;
    // Whole rows are elements too: pasted into a tree or a sheet of a set, they come with what
    // they refer to. The text stays the cells, for spreadsheets.
    const std::vector<TElementRef> elements = WholeRowElements();
    QMimeData* mime =
        elements.empty() ? new QMimeData : ElementsToMimeData(Sheet()->Document().Set(), elements);
    // The text is set after the element data is made, so the cells are what a plain-text paste
    // receives. The clipboard takes ownership of mime at setMimeData, which is why it is not
    // deleted here.
    mime->setText(tsv);
    mime->setData(QStringLiteral("text/csv"), CopyText(true).toUtf8());
    QApplication::clipboard()->setMimeData(mime);
}

void TSheetTable::Paste() {
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    if (!mime) return;
    // Elements copied whole (from a tree or a sheet) are pasted as elements.
    if (mime->hasFormat(QLatin1String(kElementsMimeType)) && !Sheet()->IsArrayTable()) {
        emit PasteElementsRequested();
        return;
    }
    // Plain text is preferred; the CSV form is read only when the clipboard offers no text.
    QString text = mime->text();
    if (text.isEmpty() && mime->hasFormat(QStringLiteral("text/csv")))
        text = QString::fromUtf8(mime->data(QStringLiteral("text/csv")));
    PasteText(text);
}

// Turns text into a grid of cells and gives it to the model in one of two ways: a single value
// fills the current column of the selected rows, anything larger is laid out from the current
// cell. The text is read to its end before the model is touched, so a malformed line is refused
// with nothing changed.
void TSheetTable::PasteText(const QString& text) {
    TSheetModel* sheet = Sheet();
    if (text.isEmpty() || !sheet->Table()) return;
    const std::string bytes = text.toStdString();
    // What a spreadsheet puts on the clipboard is tab-separated; CSV is read as well.
    const char separator = bytes.find('\t') != std::string::npos ? '\t' : DetectCsvSeparator(bytes);
    QList<QStringList> grid;
    try {
        TCsvReader reader(bytes, separator);
        std::vector<std::string_view> fields;
        while (reader.Next(fields)) {
            QStringList line;
            // The fields are views and the vector is refilled by each Next, so they are copied
            // into strings at once.
            for (std::string_view f : fields)
                line.push_back(QString::fromUtf8(f.data(), static_cast<qsizetype>(f.size())));
            grid.push_back(line);
        }
    } catch (const TCsvError& e) {
        emit Refused(QStringLiteral("Вставка невозможна: строка %1: %2")
                         .arg(e.Line())
                         .arg(QString::fromStdString(e.Reason())));
        return;
    }
    if (grid.isEmpty()) return;
    const QModelIndex current = currentIndex();
    QString error;
    // A header line names columns of the sheet.
    bool header = false;
    for (const QString& name : grid.front())
        if (sheet->ColumnOfName(name) >= 0) header = true;
    for (const QString& name : grid.front())
        if (!name.isEmpty() && sheet->ColumnOfName(name) < 0 &&
            !name.endsWith(QStringLiteral(" (имя)")))
            header = false;
    if (!header && grid.size() == 1 && grid.front().size() == 1) {
        // One value goes into the current column of every selected row.
        if (!current.isValid()) return;
        // Only the column of the current cell is written, even if the selection spans several
        // columns.
        error = sheet->SetText(SelectedRows(), current.column(), grid.front().front());
    } else {
        // Without a current cell the grid is laid out from the top left corner of the sheet.
        const int row = current.isValid() ? current.row() : 0;
        const int column = current.isValid() ? current.column() : 0;
        error = sheet->Paste(row, column, grid, header);
    }
    if (!error.isEmpty()) emit Refused(QStringLiteral("Вставка невозможна. %1").arg(error));
}

// Handles the keys of the sheet before the base class sees them. Each handled key returns, so it
// cannot also start an edit, which AnyKeyPressed would otherwise allow.
void TSheetTable::keyPressEvent(QKeyEvent* event) {
    TSheetModel* sheet = Sheet();
    // Several rows of an array table can belong to one element, so repeats are dropped and each
    // element is named once, in row order.
    auto selectedRefs = [&] {
        std::vector<TElementRef> refs;
        for (int row : SelectedRows()) {
            const TElementRef ref = sheet->RefAt(row);
            if (ref.IsValid() && std::find(refs.begin(), refs.end(), ref) == refs.end())
                refs.push_back(ref);
        }
        return refs;
    };
    if (event->matches(QKeySequence::Copy)) {
        Copy();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        Paste();
        return;
    }
    // Cut works on whole elements only. With a partial selection or in an array table the key is
    // swallowed and the cells stay as they are.
    if (event->matches(QKeySequence::Cut)) {
        if (const std::vector<TElementRef> elements = WholeRowElements(); !elements.empty())
            emit CutRequested(elements);
        return;
    }
    // While a cell is being edited, Enter, Delete and Ctrl+D belong to the editor and must not act
    // on elements.
    if (state() != QAbstractItemView::EditingState) {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
            event->modifiers() == Qt::NoModifier) {
            const TElementRef ref = sheet->RefAt(currentIndex().row());
            if (ref.IsValid()) emit OpenRequested(ref);
            return;
        }
        if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
            // Rows of an array table are not elements: deleting there would remove the whole
            // element that owns the row. The key is ignored instead, and so is Ctrl+D below.
            if (!sheet->IsArrayTable()) emit DeleteRequested(selectedRefs());
            return;
        }
        if (event->key() == Qt::Key_D && event->modifiers() == Qt::ControlModifier) {
            if (!sheet->IsArrayTable()) emit DuplicateRequested(selectedRefs());
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

// ---- the editors of cells ----------------------------------------------------------------------

TSheetDelegate::TSheetDelegate(TSheetTable* table) : QStyledItemDelegate(table), table_(table) {}

// Picks the editor by the kind of field: a list box for choices and references, a memo for
// descriptions, a line for the rest. The object types matter, because setEditorData and
// setModelData tell the editors apart by qobject_cast.
QWidget* TSheetDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
    TSheetModel* sheet = table_->Sheet();
    const TColumn* c = sheet->ColumnAt(index.column());
    // The code, name and row number that begin an array table have no field behind them and get no
    // editor.
    if (!c) return nullptr;
    const TFieldInfo& f = *c->Field;
    if (f.Choices || c->RefOf) {
        auto* box = new QComboBox(parent);
        box->setObjectName(QStringLiteral("ceSheetChoice"));
        if (f.Choices) {
            for (const std::string& word : f.Choices())
                box->addItem(ToQt(word).trimmed());
        } else if (const RuleList target = sheet->ReferenceList(index.row(), index.column());
                   IsElementList(target)) {
            // An empty entry for none, then the kept choice of the whole list: opening the
            // editor walks no list, nor measures every entry (the cell gives its size).
            box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            ShowChoices(box, TElementChoices::Of(sheet->Document()).Whole(target, QString()));
            // What is typed is read as a name or a code, never added to the choice.
            box->setInsertPolicy(QComboBox::NoInsert);
        } else {
            // The reference names no list of elements for this row, so the only entry is the empty
            // one with code 0.
            box->addItem(QString(), 0);
        }
        // A reference may be typed as a name or a code; a choice is limited to its words.
        box->setEditable(c->RefOf != nullptr);
        return box;
    }
    if (f.IsText() && f.Key == "Description") {
        auto* memo = new QPlainTextEdit(parent);
        memo->setObjectName(QStringLiteral("ceSheetMemo"));
        // Tab leaves the memo as it leaves the other editors, instead of putting a tab character
        // into the text.
        memo->setTabChangesFocus(true);
        return memo;
    }
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("ceSheetEdit"));
    if (f.IsText()) {
        edit->setValidator(new TCp1251Validator(edit));
        // Windows-1251 takes one byte per character, so a limit in characters is also a limit in
        // bytes.
        if (f.Type == TFieldType::ShortText) edit->setMaxLength(static_cast<int>(f.MaxLength));
    }
    (void)option;
    return edit;
}

void TSheetDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const QString text = index.data(Qt::EditRole).toString();
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        // A reference is found by the code it holds (names need not be unique); a code the list
        // has no element of shows as the cell does.
        if (ChoiceList(box) != rlNone) {
            bool number = false;
            const int code = table_->Sheet()->PlainText(index.row(), index.column()).toInt(&number);
            if (number && SelectCode(box, code)) return;
        }
        const int i = box->findText(text);
        // A text that matches no entry is kept as typed text in an editable box, so opening the
        // editor on such a reference does not move it to another element.
        if (i >= 0)
            box->setCurrentIndex(i);
        else if (box->isEditable())
            box->setEditText(text);
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(editor)) {
        memo->setPlainText(text);
    } else if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        edit->setText(text);
    }
}

// Takes the editor's text, turns a chosen entry into its code and writes it through the model's
// SetText, so typed, pasted and chosen values are parsed by the same rules. The model argument is
// not used; the table's own sheet is written.
void TSheetDelegate::setModelData(QWidget* editor, QAbstractItemModel*,
                                  const QModelIndex& index) const {
    QString text;
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        text = box->currentText();
        // A chosen element is named by its code: names need not be unique. The entry chosen is
        // the current one unless another text was typed.
        int i = box->currentIndex();
        // The current index is trusted only while its text is still what the box shows. With two
        // entries of the same name, choosing the second keeps the second's code, whereas a search
        // by text would find the first. The search runs only when something else was typed, and
        // text that matches no entry goes to the model unchanged.
        if (i < 0 || box->itemText(i) != text) i = box->findText(text);
        // Choice words are added without data, so they stay words; only entries that carry a code
        // are replaced by it.
        if (i >= 0 && box->itemData(i).isValid()) text = QString::number(box->itemData(i).toInt());
    } else if (auto* memo = qobject_cast<QPlainTextEdit*>(editor))
        text = memo->toPlainText();
    else if (auto* edit = qobject_cast<QLineEdit*>(editor))
        text = edit->text();
    // Leaving a single cell unchanged makes no step in the document. With several cells selected
    // the same text is still applied, because the other rows may hold different values.
    if (text == index.data(Qt::EditRole).toString() &&
        table_->selectionModel()->selectedIndexes().size() <= 1)
        return;
    // Typed into a cell of a selection of rows: every selected row takes it.
    std::vector<int> rows = table_->SelectedRows();
    // If the edited cell lies outside the selection, only its own row is changed.
    if (std::find(rows.begin(), rows.end(), index.row()) == rows.end()) rows = {index.row()};
    const QString error = table_->Sheet()->SetText(rows, index.column(), text);
    if (!error.isEmpty()) emit table_->Refused(error);
}

// ---- "Изменить выбранные…" ---------------------------------------------------------------------

TSheetChangeDialog::TSheetChangeDialog(TSheetTable* table, QWidget* parent)
    : QDialog(parent), table_(table) {
    setObjectName(QStringLiteral("SheetChangeForm"));
    setWindowTitle(QStringLiteral("Изменить выбранные"));
    auto* layout = new QFormLayout(this);
    field_ = new QComboBox(this);
    field_->setObjectName(QStringLiteral("ceChangeField"));
    TSheetModel* sheet = table->Sheet();
    // Only editable columns are offered, so positions in the box differ from columns of the sheet.
    // The column number travels as item data and is what findData, the numeric check and Apply
    // use.
    for (int c = 0; c < sheet->columnCount(); ++c)
        if (sheet->ColumnEditable(c)) field_->addItem(sheet->Caption(c), c);
    const int current = field_->findData(table->currentIndex().column());
    if (current >= 0) field_->setCurrentIndex(current);
    layout->addRow(QStringLiteral("Поле:"), field_);
    set_ = new QRadioButton(QStringLiteral("Задать значение"), this);
    add_ = new QRadioButton(QStringLiteral("Прибавить"), this);
    multiply_ = new QRadioButton(QStringLiteral("Умножить на"), this);
    sequence_ = new QRadioButton(QStringLiteral("Заполнить по порядку (начало и шаг)"), this);
    set_->setObjectName(QStringLiteral("rbChangeSet"));
    add_->setObjectName(QStringLiteral("rbChangeAdd"));
    multiply_->setObjectName(QStringLiteral("rbChangeMultiply"));
    sequence_->setObjectName(QStringLiteral("rbChangeSequence"));
    set_->setChecked(true);
    for (QRadioButton* b : {set_, add_, multiply_, sequence_})
        layout->addRow(b);
    value_ = new QLineEdit(this);
    value_->setObjectName(QStringLiteral("ceChangeValue"));
    value_->setValidator(new TCp1251Validator(value_));
    step_ = new QLineEdit(QStringLiteral("1"), this);
    step_->setObjectName(QStringLiteral("ceChangeStep"));
    layout->addRow(QStringLiteral("Значение:"), value_);
    layout->addRow(QStringLiteral("Шаг:"), step_);
    // Keeps the modes in line with the chosen field. When the field is not a plain number, the
    // choice falls back to setting a value, so Apply never does arithmetic on a text or a
    // reference. The step matters only to a sequence and is enabled only with it.
    auto numeric = [this] {
        const bool number = IsPlainNumber(table_->Sheet()->ColumnAt(field_->currentData().toInt()));
        add_->setEnabled(number);
        multiply_->setEnabled(number);
        sequence_->setEnabled(number);
        if (!number) set_->setChecked(true);
        step_->setEnabled(number && sequence_->isChecked());
    };
    connect(field_, &QComboBox::currentIndexChanged, this, numeric);
    connect(sequence_, &QRadioButton::toggled, this, numeric);
    // The box was filled and its current entry set before the signals were connected, so the first
    // state has to be worked out by hand.
    numeric();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Изменить"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addRow(buttons);
}

// Works out one value per selected row and writes them together as one step. It returns an error
// text, or an empty string when done or when no row is selected. An error in any row returns
// before SetValues, so either every row is changed or none is.
QString TSheetChangeDialog::Apply() {
    TSheetModel* sheet = table_->Sheet();
    const int column = field_->currentData().toInt();
    const std::vector<int> rows = table_->SelectedRows();
    if (rows.empty()) return {};
    // A plain value is passed on as text before any number is read, so this mode works for every
    // kind of field.
    if (set_->isChecked()) return sheet->SetText(rows, column, value_->text());
    bool ok = false;
    // A decimal comma is accepted: "2,5" is read as 2.5.
    const double value =
        value_->text().trimmed().replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok) return QStringLiteral("«%1»: ожидается число").arg(value_->text());
    const qint64 step = step_->text().trimmed().toLongLong(&ok);
    // The step is read in every mode, but a bad one is an error only for a sequence.
    if (sequence_->isChecked() && !ok)
        return QStringLiteral("«%1»: ожидается целое число").arg(step_->text());
    std::vector<TCellValue> values;
    values.reserve(rows.size());
    const TColumn* c = sheet->ColumnAt(column);
    for (size_t i = 0; i < rows.size(); ++i) {
        const int64_t old = c->Read(*sheet->ElementAt(rows[i]), sheet->ArrayRowAt(rows[i])).Int;
        double v = 0;
        if (add_->isChecked())
            v = static_cast<double>(old) + value;
        else if (multiply_->isChecked())
            v = static_cast<double>(old) * value;
        else
            v = value + static_cast<double>(step) * static_cast<double>(i);
        // Halves are rounded away from zero: 5 multiplied by 2.5 is 12.5 and becomes 13, and -12.5
        // becomes -13.
        const long long rounded = std::llround(v);
        // The result is read as if typed, so every bound of the field holds.
        std::string store;
        QString error;
        const auto parsed = sheet->Parse(rows[i], column, QString::number(rounded), store, &error);
        if (!parsed) return QStringLiteral("«%1»: %2").arg(sheet->Caption(column), error);
        values.push_back(*parsed);
    }
    return sheet->SetValues(rows, column, values);
}

// ---- the sheet ---------------------------------------------------------------------------------

TSheetView::TSheetView(TRuleDocument& document, QWidget* parent)
    : QWidget(parent), document_(document) {
    setObjectName(QStringLiteral("pSheet"));
    model_ = new TSheetModel(document, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(3);
    // The switch between the list and its arrays on a line of its own, the filter under it.
    tabs_ = new QTabBar(this);
    tabs_->setObjectName(QStringLiteral("ceSheetTabs"));
    tabs_->setDrawBase(false);
    tabs_->setExpanding(false);
    layout->addWidget(tabs_);
    auto* top = new QHBoxLayout;
    filter_ = new QLineEdit(this);
    filter_->setObjectName(QStringLiteral("ceSheetFilter"));
    filter_->setClearButtonEnabled(true);
    filter_->setPlaceholderText(QStringLiteral("Фильтр"));
    filter_->setToolTip(
        QStringLiteral("Слова, которые есть в строке (в любом столбце, без учёта заглавных букв), "
                       "и условия на столбцы: «Цена > 100», «Вес <= 5», «Группа = Вторичная»; "
                       "операции =, !=, <, <=, >, >=; слова и условия через пробел "
                       "должны выполняться все."));
    top->addWidget(filter_, 1);
    change_ = new QToolButton(this);
    change_->setObjectName(QStringLiteral("sbSheetChange"));
    change_->setText(QStringLiteral("Изменить выбранные…"));
    change_->setToolTip(QStringLiteral("Изменить поле у всех выбранных строк (Ctrl+E)"));
    top->addWidget(change_);
    layout->addLayout(top);
    table_ = new TSheetTable(this);
    // The model is set before anything uses the selection, as setModel creates the selection model
    // that SelectedRows and CopyText read.
    table_->setModel(model_);
    table_->setItemDelegate(new TSheetDelegate(table_));
    layout->addWidget(table_, 1);
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("lbSheetMessage"));
    message_->setStyleSheet(QStringLiteral("color: #b00020;"));
    message_->setWordWrap(true);
    message_->hide();
    layout->addWidget(message_);

    auto* changeKey = new QAction(this);
    changeKey->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    // The shortcut works wherever the focus is inside the sheet, the filter included, and does not
    // fire for other panels of the window.
    changeKey->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(changeKey);
    connect(changeKey, &QAction::triggered, this, &TSheetView::ChangeSelected);
    connect(change_, &QToolButton::clicked, this, &TSheetView::ChangeSelected);
    connect(tabs_, &QTabBar::currentChanged, this, &TSheetView::ShowTable);
    connect(filter_, &QLineEdit::textChanged, this, [this](const QString& text) {
        const QString unknown = model_->SetFilter(text);
        filter_->setStyleSheet(unknown.isEmpty() ? QString() : QStringLiteral("color: #b00020;"));
        filter_->setToolTip(unknown.isEmpty() ? filter_->toolTip() : unknown);
    });
    connect(table_, &TSheetTable::Refused, this, &TSheetView::ShowMessage);
    connect(table_, &TSheetTable::OpenRequested, this, &TSheetView::OpenRequested);
    connect(table_, &TSheetTable::DeleteRequested, this, &TSheetView::DeleteRequested);
    connect(table_, &TSheetTable::DuplicateRequested, this, &TSheetView::DuplicateRequested);
    connect(table_, &TSheetTable::CutRequested, this, &TSheetView::CutRequested);
    connect(table_, &TSheetTable::PasteElementsRequested, this,
            &TSheetView::PasteElementsRequested);
    connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        // A double click on the name goes to the element; elsewhere it edits the cell.
        if (model_->Path(index.column()) == QLatin1String("Name") && !model_->IsArrayTable())
            emit OpenRequested(model_->RefAt(index.row()));
    });
    // The commands on the selection, also from a menu on the cells.
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QMenu menu(this);
        // The text after the tab is only displayed as a key hint; the keys themselves are handled
        // by changeKey and by the table's keyPressEvent.
        menu.addAction(QStringLiteral("Изменить выбранные…\tCtrl+E"), this,
                       &TSheetView::ChangeSelected);
        menu.addSeparator();
        menu.addAction(QStringLiteral("Копировать\tCtrl+C"), table_, &TSheetTable::Copy);
        menu.addAction(QStringLiteral("Вставить\tCtrl+V"), table_, &TSheetTable::Paste);
        if (!model_->IsArrayTable()) {
            menu.addSeparator();
            auto refs = [this] {
                std::vector<TElementRef> out;
                for (int row : table_->SelectedRows())
                    if (const TElementRef ref = model_->RefAt(row);
                        ref.IsValid() && std::find(out.begin(), out.end(), ref) == out.end())
                        out.push_back(ref);
                return out;
            };
            // refs is captured by copy because it goes out of scope at the end of this block,
            // while the action runs later, inside menu.exec.
            menu.addAction(QStringLiteral("Создать копии\tCtrl+D"), this,
                           [this, refs] { emit DuplicateRequested(refs()); });
            menu.addAction(QStringLiteral("Удалить\tDelete"), this,
                           [this, refs] { emit DeleteRequested(refs()); });
        }
        menu.exec(table_->viewport()->mapToGlobal(at));
    });
    table_->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(table_->horizontalHeader(), &QHeaderView::customContextMenuRequested, this,
            &TSheetView::ColumnMenu);
    connect(table_->horizontalHeader(), &QHeaderView::sectionResized, this, [this] {
        // Widths set by RestoreColumns raise this signal too. Without the flag a half-restored
        // layout would be written over the kept one.
        if (!restoring_) KeepColumns();
    });
    // A step elsewhere clears an old refusal.
    connect(&document_, &TRuleDocument::Changed, message_, &QLabel::hide);
}

// Shows a list, or one folder of it, starting from its own table. It collects the tables first,
// then rebuilds the tabs, shows the model and restores the columns; the order matters because
// RestoreColumns asks the model for the table it now shows.
void TSheetView::ShowList(RuleList list, int32_t folder) {
    const RuleList core = RuleListOfId(list);
    tables_.clear();
    // The general list has no sheet. With tables_ left empty, ShowTable ignores any change of tab.
    if (core == rlGeneral) return;
    // Place 0 is the list's own table and the arrays follow, so tab i always stands for
    // tables_[i]. Pointers are kept, so the descriptions must outlive the view.
    tables_.push_back(&ListTable(core));
    for (const TTableInfo& t : ArrayTables())
        if (t.List == core) tables_.push_back(&t);
    // Removing and adding tabs emits currentChanged, which would call ShowTable for tabs that are
    // only half built.
    QSignalBlocker block(tabs_);
    while (tabs_->count() > 0)
        tabs_->removeTab(0);
    tabs_->addTab(QStringLiteral("Элементы"));
    for (size_t i = 1; i < tables_.size(); ++i)
        tabs_->addTab(ArrayCaption(tables_[i]->Array->Key));
    tabs_->setVisible(tables_.size() > 1);
    tabs_->setCurrentIndex(0);
    model_->Show(list, folder, tables_.front());
    {
        // Show has already dropped the model's filter, so the text is cleared with signals blocked
        // and SetFilter does not run again.
        QSignalBlocker f(filter_);
        filter_->clear();
    }
    message_->hide();
    RestoreColumns();
}

void TSheetView::ShowTable(int tab) {
    // QTabBar reports -1 when it has no tabs left, and that must not index tables_.
    if (tab < 0 || tab >= static_cast<int>(tables_.size())) return;
    model_->Show(model_->List(), model_->Folder(), tables_[static_cast<size_t>(tab)]);
    QSignalBlocker f(filter_);
    filter_->clear();
    RestoreColumns();
}

// Makes an element's first row current and scrolls to it. Nothing happens if the element is of
// another list or has no row here, for example when the filter hides it. The current column is
// kept; without one (-1) the first is used.
void TSheetView::SelectElement(TElementRef ref) {
    if (ref.List != model_->List()) return;
    const int row = model_->RowOfElement(ref.Index);
    if (row < 0) return;
    table_->setCurrentIndex(model_->index(row, std::max(0, table_->currentIndex().column())));
    table_->scrollTo(table_->currentIndex());
}

void TSheetView::ChangeSelected() {
    if (!model_->Table() || table_->SelectedRows().empty()) return;
    TSheetChangeDialog dialog(table_, this);
    if (dialog.exec() != QDialog::Accepted) return;
    // The dialog reads the selection and its fields here, after it has closed, while it is still
    // in scope.
    const QString error = dialog.Apply();
    if (!error.isEmpty()) ShowMessage(error);
}

void TSheetView::ShowMessage(const QString& message) {
    message_->setText(message);
    message_->setVisible(!message.isEmpty());
}

// Keeps the layout of the shown table. Hidden columns are stored by path and widths by position.
// Both keys are written together, so a first resize also fixes which columns are hidden. Without
// settings or a table nothing is kept.
void TSheetView::KeepColumns() {
    QSettings* settings = EditorSettings();
    if (!settings || !model_->Table()) return;
    QStringList hidden;
    QStringList widths;
    for (int c = 0; c < model_->columnCount(); ++c) {
        if (table_->isColumnHidden(c)) hidden.push_back(model_->Path(c));
        widths.push_back(QString::number(table_->columnWidth(c)));
    }
    settings->setValue(SettingsKey(model_, "hidden"), hidden);
    settings->setValue(SettingsKey(model_, "widths"), widths);
}

// Applies the kept layout to the columns of the shown table, or defaults where nothing usable is
// kept.
void TSheetView::RestoreColumns() {
    restoring_ = true;
    QSettings* settings = EditorSettings();
    const QStringList hidden =
        settings ? settings->value(SettingsKey(model_, "hidden")).toStringList() : QStringList();
    const QStringList widths =
        settings ? settings->value(SettingsKey(model_, "widths")).toStringList() : QStringList();
    const QFontMetrics metrics = table_->fontMetrics();
    // The presence of the key is tested, not its contents: an empty kept list means the user shows
    // every column, which differs from never having chosen.
    const bool known = settings && settings->contains(SettingsKey(model_, "hidden"));
    for (int c = 0; c < model_->columnCount(); ++c) {
        // Until the user chooses, the standard mark stays hidden where the panels hide it.
        const bool standard = model_->Path(c) == QLatin1String("Standard") && !MasterEdition;
        table_->setColumnHidden(c, known ? hidden.contains(model_->Path(c)) : standard);
        const TColumn* column = model_->ColumnAt(c);
        const bool text = (column && (column->Field->IsText() || column->RefOf ||
                                      column->Field->Choices || column->Field->Flags)) ||
                          model_->Path(c) == QLatin1String("Name");
        bool ok = false;
        const int width = widths.value(c).toInt(&ok);
        // A hidden column reports a width of 0 and is kept so; it gets the default width here, as
        // does a column past the end of the kept list.
        if (ok && width > 0)
            table_->setColumnWidth(c, width);
        else
            table_->setColumnWidth(
                c, std::clamp(metrics.horizontalAdvance(model_->Caption(c)) + 24,
                              metrics.horizontalAdvance(QLatin1Char('x')) * (text ? 18 : 7),
                              metrics.horizontalAdvance(QLatin1Char('x')) * 28));
    }
    restoring_ = false;
}

void TSheetView::ColumnMenu(const QPoint& at) {
    QMenu menu(this);
    for (int c = 0; c < model_->columnCount(); ++c) {
        QAction* action = menu.addAction(model_->Caption(c));
        action->setCheckable(true);
        action->setChecked(!table_->isColumnHidden(c));
        // The connection comes after setChecked, so building the menu does not toggle columns or
        // write the settings.
        connect(action, &QAction::toggled, this, [this, c](bool shown) {
            table_->setColumnHidden(c, !shown);
            KeepColumns();
        });
    }
    menu.exec(table_->horizontalHeader()->mapToGlobal(at));
}
