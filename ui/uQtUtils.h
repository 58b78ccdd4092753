// Helpers of the editor shell on top of the kind panels' shared ones (uPanelUtils): the code-page
// guard of edits and memos, memo texts that keep their bytes, and drop-down lists that share one
// model and stay quick with many entries.
#pragma once

#include <QString>
#include <string>

#include "uPanelUtils.h"

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QStandardItemModel;
class TStringList;

// Gives a one-line edit the code-page guard: characters that Windows-1251 cannot hold are refused.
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
// Makes a combo box a drop-down list on the given model that stays quick with many entries.
void PrepareCombo(QComboBox* combo, QStandardItemModel* model);
