// A formula field that helps its author: the pieces of the formula coloured as they are typed
// (names the set knows, unknown names, numbers, operators, brackets), the badly written part
// underlined from where the check fails, one line under the field saying what is wrong in the
// validation's words, completion of the names the set knows, Ctrl+click on a name to go to its
// element and a tooltip about it. Everything comes from the core's judgement of the formula, so
// the field never says otherwise than the validation. It only reads the set.
#pragma once

#include <QObject>
#include <QString>

#include "uFormulaTokens.h"
#include "uRuleDocument.h"

class QCompleter;
class QLabel;
class QLineEdit;
class QStandardItemModel;
class QModelIndex;

class TFormulaField : public QObject {
    Q_OBJECT
  public:
    // Watches the edit (it becomes the edit's child). blankIsFault: whether an empty formula is a
    // fault for this field. The live line is a label for the panel to place under the edit; it
    // is shown only while there is something to say.
    TFormulaField(QLineEdit* edit, bool blankIsFault);

    QLabel* Line() const { return line_; }
    QLineEdit* Edit() const { return edit_; }
    QCompleter* Completer() const { return completer_; }
    // The judgement of the text the edit shows.
    const TFormulaReport& Report() const { return report_; }

    // The element a name of formulas belongs to: the first attribute with that Ident, else the
    // first skill, the general data for the level name; invalid for none.
    static TElementRef ElementOfName(const TRuleSet& set, std::string_view name);
    // What the tooltip on a name says.
    static QString NameTip(const TRuleSet& set, std::string_view name);

  signals:
    // Ctrl+click on a name the set knows: go to its element.
    void Follow(TElementRef ref);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Judge();
    void Paint();
    // The name being typed before the cursor: its first character and the cursor; start is -1
    // when the cursor stands after no name.
    std::pair<int, int> WordAtCursor() const;
    void OfferNames(bool forced);
    void TakeName(const QModelIndex& index);
    // The name under a point of the edit, empty for none.
    std::string NameAt(const QPoint& pos) const;

    QLineEdit* edit_;
    QLabel* line_;
    QCompleter* completer_;
    QStandardItemModel* names_;
    bool blankIsFault_;
    bool taking_ = false;
    TFormulaReport report_;
    std::string judged_;  // the Windows-1251 text of report_
};
