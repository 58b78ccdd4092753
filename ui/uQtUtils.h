// Helpers at the edge between the widgets and the rule-set core: texts convert between Unicode and
// the Windows-1251 bytes of the core through the core's codec, edits refuse characters that the
// code page cannot hold, numbers are read as decimal 32-bit integers, and drop-down lists carry
// element codes.
#pragma once

#include <QString>
#include <QValidator>
#include <cstdint>
#include <string>
#include <string_view>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QStandardItemModel;
class TStringList;

// Windows-1251 bytes of the core to a widget text.
QString ToQ(std::string_view cp1251);
// A widget text to Windows-1251 bytes. The edits refuse other characters where they are typed, so
// none should arrive here; any that still does is left out rather than replaced.
std::string FromQ(const QString& text);
// True when every character of the text exists in Windows-1251.
bool IsCp1251Text(const QString& text);

// A decimal 32-bit integer with an optional sign (blanks around it allowed); 0 for anything else.
int32_t ParseInt(const QString& text);
// The same with a lower bound applied to the result.
inline int32_t ParseIntAtLeast(const QString& text, int32_t lowest) {
    int32_t value = ParseInt(text);
    return value < lowest ? lowest : value;
}

// Refuses input holding a character that Windows-1251 cannot hold.
class TCp1251Validator : public QValidator {
    Q_OBJECT
  public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

// Gives a one-line edit the code-page guard.
void GuardEdit(QLineEdit* edit);
// Gives a memo the code-page guard: characters the code page cannot hold are taken out again as
// soon as they are typed or pasted.
void GuardMemo(QPlainTextEdit* memo);
// The text of a memo as Windows-1251 bytes with Windows line breaks. When the memo still shows
// exactly what was loaded into it, the original bytes come back unchanged, so an untouched text
// keeps its own line breaks.
std::string MemoText(const QPlainTextEdit* memo, const std::string& original);
// Shows Windows-1251 text in a memo.
void SetMemoText(QPlainTextEdit* memo, const std::string& cp1251);

// Fills a drop-down model with the lines of a string list, each entry carrying its value; an
// optional first entry carries 0. All combo boxes that share the model show the new entries with
// no entry selected.
void FillComboModel(QStandardItemModel* model, const TStringList& lines,
                    const QString& zeroEntry = QString());
// Selects the entry carrying the code; no entry when none carries it.
void SelectCode(QComboBox* combo, int32_t code);
// The code of the selected entry; fallback when no entry is selected.
int32_t SelectedCode(const QComboBox* combo, int32_t fallback = 0);
// Makes a combo box a drop-down list that stays quick with many entries.
void PrepareCombo(QComboBox* combo, QStandardItemModel* model);
