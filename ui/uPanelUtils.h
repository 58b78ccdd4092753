// Small helpers the kind panels share: texts between the core's Windows-1251 bytes and Qt,
// decimal numbers typed into edits, drop-down lists whose entries carry element codes, and the
// store steps that keep a value the user did not change.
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

// Windows-1251 bytes of the core to a Qt text.
QString ToQt(const std::string& cp1251);
// A Qt text to Windows-1251 bytes. Characters the code page cannot hold never get this far (the
// edits refuse them with TCp1251Validator); should one arrive anyway it becomes '?'.
std::string FromQt(const QString& text);

// The decimal 32-bit integer in a text (an optional sign and digits, blanks around it allowed);
// 0 when the text is not such a number. The result is then raised to lowerBound if below it.
int32_t ReadInt(const QString& text, int32_t lowerBound = std::numeric_limits<int32_t>::min());

// Store steps that change a field only when the user changed its edit: while the edit still reads
// what showing the field put there, the field keeps its value, so a loaded value the editor would
// never write (a negative price, say) survives a store of the element untouched.
void StoreInt(const QLineEdit* edit, int32_t& field,
              int32_t lowerBound = std::numeric_limits<int32_t>::min());
void StoreText(const QLineEdit* edit, std::string& field);

// Replaces the entries of a combo box by the lines of a string list, each entry carrying the
// line's value (an element's code) as its item data; nothing is selected afterwards. The entries
// are handed over in one piece, so long lists fill quickly. Emits the combo box's usual signals.
void FillCombo(QComboBox* combo, const TStringList& list);
// Fills a perk choice: "(отсутствует)" carrying 0, then the perks of one group in list order.
void FillPerkChoice(QComboBox* combo, uint8_t perkGroup);
// Selects the first entry carrying the code; selects nothing when no entry does. True if found.
bool SelectCode(QComboBox* combo, int32_t code);
// The code of the selected entry, or fallback when nothing is selected.
int32_t SelectedCode(const QComboBox* combo, int32_t fallback);

// Row height of the two-column grids: 15 pixels at 96 dots per inch, 18 otherwise, and never less
// than the widget's font needs.
int GridRowHeight(const QWidget* grid);

// Sets a panel's filling flag for its lifetime and restores the old value after, so controls
// filled from an element report no edit and write nothing back.
class TFillGuard {
  public:
    explicit TFillGuard(bool& flag) : flag_(flag), old_(flag) { flag_ = true; }
    ~TFillGuard() { flag_ = old_; }
    TFillGuard(const TFillGuard&) = delete;
    TFillGuard& operator=(const TFillGuard&) = delete;

  private:
    bool& flag_;
    bool old_;
};

// Refuses any text holding a character that Windows-1251 cannot represent, so it is turned away
// where it is typed or pasted instead of being changed on save.
class TCp1251Validator : public QValidator {
    Q_OBJECT
  public:
    explicit TCp1251Validator(QObject* parent = nullptr) : QValidator(parent) {}
    State validate(QString& input, int& pos) const override;
    // True when every character of the text has a Windows-1251 byte.
    static bool Representable(const QString& text);
};
