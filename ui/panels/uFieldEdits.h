// The field edits of the kind panels: the code-page guard of edits and memos (characters that
// Windows-1251 cannot hold are left out, with a word to the user), texts that keep their bytes
// when the user did not change them, decimal numbers typed into edits, the store steps that keep
// a value the user did not change, and the row height of the panels' controls.
#pragma once

#include <QString>
#include <QValidator>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "uQtText.h"

class QLineEdit;
class QPlainTextEdit;
class QWidget;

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

// The height of one row of edits and choice boxes in the kind panels: the font's height and a
// little room, so that the densest panel (a weapon with its attack) fits the kind box of the
// window's smallest size.
int ControlRowHeight(const QWidget* widget);
// Gives every edit, choice box and button inside the panel the row height.
void CompactControls(QWidget* panel);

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

// Gives a one-line edit the code-page guard (characters that Windows-1251 cannot hold are left
// out of what is typed or pasted, with a word to the user) and room for a text of any length.
void GuardEdit(QLineEdit* edit);
// Gives a memo the code-page guard: characters the code page cannot hold are taken out again as
// soon as they are typed or pasted, with a word to the user. Tab leaves the memo; it types no
// tab character.
void GuardMemo(QPlainTextEdit* memo);
// The text of a memo as Windows-1251 bytes with Windows line breaks. When the memo still shows
// exactly what was loaded into it, the original bytes come back unchanged, so an untouched text
// keeps its own line breaks.
std::string MemoText(const QPlainTextEdit* memo, std::string_view original);
// Shows Windows-1251 text in a memo.
void SetMemoText(QPlainTextEdit* memo, std::string_view cp1251);
