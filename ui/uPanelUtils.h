// Small helpers the kind panels share: the text codec at the widget edge, choice boxes whose
// entries carry element codes, and the reading of numbers typed into edits.
#pragma once

#include <QString>
#include <QValidator>
#include <cstdint>
#include <limits>
#include <string>

class QComboBox;
class QLineEdit;
class QWidget;
class TStringList;

// Windows-1251 bytes of the core to a widget text.
QString ToQt(const std::string& cp1251);
// A widget text to Windows-1251 bytes. Characters the code page cannot hold are left out; the
// edits refuse them where they are typed (TCp1251Validator), so none should arrive here.
std::string FromQt(const QString& text);

// Replaces the entries of a choice box by the lines of a list, each carrying its value as the
// entry's data. Nothing is selected afterwards. The box's signals are not blocked.
void FillCombo(QComboBox* combo, const TStringList& list);
// Selects the entry carrying the code; selects nothing when no entry carries it. Returns whether
// an entry was found.
bool SelectCode(QComboBox* combo, int32_t code);
// The code carried by the selected entry, or the fallback when nothing is selected.
int32_t SelectedCode(const QComboBox* combo, int32_t fallback);

// A number typed into an edit: a decimal 32-bit integer (blanks around it and a sign allowed);
// text that is not such a number counts as 0; the result is then raised to the lower bound.
int32_t ReadInt(const QString& text, int32_t lowerBound = std::numeric_limits<int32_t>::min());

// Store steps that change a field only when the user changed its edit: while the edit still reads
// what showing the field put there, the field keeps its value, so a loaded value the editor would
// never write (a negative price, say) survives a store of the element untouched.
void StoreInt(const QLineEdit* edit, int32_t& field,
              int32_t lowerBound = std::numeric_limits<int32_t>::min());
void StoreText(const QLineEdit* edit, std::string& field);

// Row height of the two-column grids: 15 pixels at 96 dots per inch, 18 otherwise, and never less
// than the widget's font needs.
int GridRowHeight(const QWidget* grid);

// Refuses any text holding a character that Windows-1251 cannot hold, so what is typed can be
// stored in a rule-set file unchanged.
class TCp1251Validator : public QValidator {
    Q_OBJECT
  public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};
