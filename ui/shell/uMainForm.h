// The main window of the editor: the tool bar, the rule tree, the common panel and the kind panel,
// the file commands with the save prompt, adding and deleting elements, and undo and redo. It
// shows the editor's document and follows its signals; what the user types into the panels
// becomes a step of the document when the selection moves, before save, validate, delete and
// undo, and after a short pause in typing.
#pragma once

#include <QMainWindow>
#include <QPersistentModelIndex>
#include <array>
#include <memory>
#include <string>

#include "uDialogs.h"
#include "uNavigation.h"
#include "uRuleDocument.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QMovie;
class QAction;
class QPlainTextEdit;
class QSplitter;
class QTimer;
class QToolButton;
class QTreeView;
class QGroupBox;
class TAboutForm;
class TAtom;
class TBookExport;
class TCreateForm;
class TDependencyPanel;
class TFormulaGraphWindow;
class TDesktop;
class TElementEditor;
class TFileCommands;
class TFindPanel;
class TGeneralAdvPanel;
class TGeneralBox;
class TKindPanel;
class TProblemCounter;
class TRuleTreeModel;
class TRuleSet;
class TValidateForm;

// The sign of the tool bar: a picture that reports clicks.
class TSignLabel;
class TSheetView;

class TRuleEditForm : public QMainWindow {
    Q_OBJECT
  public:
    // A window of the program's own document, or of another one (a window opened beside the
    // first), which must outlive the window.
    explicit TRuleEditForm(QWidget* parent = nullptr, TRuleDocument* document = nullptr);
    ~TRuleEditForm() override;

    // Creates the About box, the validation window and the new-rule-set dialog, in this order.
    void CreateSecondaryWindows();
    TAboutForm* AboutForm();
    TValidateForm* ValidateForm();
    TCreateForm* CreateForm();
    // Keys, recent files, file drops and the remembered window place.
    TDesktop* Desktop() const { return desktop_; }
    // The live count of the set's problems behind the tool bar's counter and the tree's marks.
    TProblemCounter* Problems() const { return problems_; }
    // The command that writes the rule book of the set.
    TBookExport& BookExport() { return *bookExport_; }

    // Open, save, a new set and the save prompt; they hold the seam of every message box and
    // file dialog.
    TFileCommands& Files() const { return *files_; }
    TDialogs& Dialogs();
    void SetDialogs(std::unique_ptr<TDialogs> dialogs);

    // The document the window shows.
    TRuleDocument& Document() const { return doc_; }

    // Rebuilds the rule tree for the rule set and selects "Общие данные".
    void BuildTree(const TRuleSet& ruleSet);
    // Stores the shown panel and saves when needed; false when the caller must not go on.
    bool SaveIfNeeded(bool force, bool ask, bool saveAs);
    // An edit in the panels: the modified mark, and a step after the pause in typing; no effect
    // while a panel is being filled.
    void ceWasModified();
    // Makes what the panels hold of the selected node a step of the document.
    void TreeChanging();
    // The pause in typing after which the panels' edits become a step (milliseconds).
    void SetIdleCommitDelay(int milliseconds);
    // Selects a node as the user would: the old node is stored and the new one shown.
    void SelectNode(const QModelIndex& node);
    // Selects the node a message's anchor names: its root's value, then the values of its node
    // and sub-node under it (0 for none); nothing when the tree has no such node.
    void SelectAnchor(int32_t kind, int32_t node, int32_t subNode);
    // Opens a rule-set file (the Open command after its dialog and save prompt).
    void OpenFile(const QString& fileName);

    void ShowPanels(int base, int adv, bool editable);
    void SetPanelEditable(QWidget* box, bool editable);

    QTreeView* Tree() const { return tree_; }
    TRuleTreeModel* TreeModel() const { return model_; }
    // The selected node.
    QModelIndex CurrentNode() const;
    // The first child of parent (of the roots for an invalid parent) carrying the value.
    QModelIndex ChildWithValue(const QModelIndex& parent, int32_t value) const;

    // Window state.
    bool AskBeforeOpen = false;
    bool SignAnimated = false;
    QPersistentModelIndex CurrentKindNode;
    int32_t CurrentKind = 0;
    QPersistentModelIndex CurrentGroupNode;
    int32_t CurrentGroup = 0;
    // Set while the panels are filled from an element (QScopedValueRollback, as the kind boxes
    // do with their own flag): no change is reported then.
    bool Loading = false;

    // The window's size and least size at a screen resolution (logical pixels per inch).
    static QSize WindowSizeForDpi(qreal dpi);

    // The integer value every tree node carries.
    static int32_t NodeValue(const QModelIndex& node);

    // Finding and moving about: the find box, the panel "Где используется", and jumping to an
    // element (the place left is remembered for Back).
    TFindPanel* FindPanel() const { return findPanel_; }
    TWhereUsedPanel* WhereUsedPanel() const { return whereUsed_; }
    // What formulas depend on: the panel "Зависимости" and the window of the whole graph.
    TDependencyPanel* DependencyPanel() const { return dependencies_; }
    TFormulaGraphWindow* FormulaGraphWindow() const { return formulaGraph_; }
    void GoTo(TElementRef ref);
    void GoBack();
    // Closes the "Где используется" panel and gives the tree the focus back.
    void CloseWhereUsed();

    // The sheet the kind area shows for a root or a folder: the list's elements as a table.
    TSheetView* Sheet() const { return sheet_; }
    // Deletes, or copies to the end of their list, several elements as one step (the sheet's
    // selection), asking first as a delete of one element does.
    void DeleteElements(std::vector<TElementRef> refs);
    void DuplicateElements(const std::vector<TElementRef>& refs);
    // The elements selected together: two or more element nodes of one list in the tree, or
    // the rows of the sheet in sight; otherwise none.
    std::vector<TElementRef> SelectedElements() const;

  signals:
    // A rule-set file was opened or saved.
    void FileUsed(const QString& fileName);

  public slots:
    void sbNewClick();
    void sbLoadClick();
    void sbSaveClick();
    void sbSaveAsClick();
    void sbBookClick();
    void sbAddClick();
    void sbDeleteClick();
    void sbDuplicateClick();
    void sbWhereUsedClick();
    void sbDependenciesClick();
    void sbFormulaGraphClick();
    void sbUndoClick();
    void sbRedoClick();
    void sbValidateClick();
    void sbAboutClick();
    void sbExitClick();
    void AnimSignClick();

  protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void BuildToolBar();
    // The element editor, and the window's names for its boxes and fields.
    void BuildPanels();
    void ApplyScreenSize();

  public:
    // The first start's size: the window grows from its least size until no kind box needs the
    // area's scroll bar, within the screen's room. The least size stays as it is.
    Q_INVOKABLE void GrowToFitPanels();

  private:
    // Gives the element editor the sizes its boxes need in the present font.
    void FitPanels();
    void ConnectDocument();
    void OnCurrentChanged(const QModelIndex& current, const QModelIndex& previous);
    void TreeChange(const QModelIndex& node);
    // Makes the panels' edits of a node a step; leaving: the selection moves on (or a command
    // needs the set as the user sees it), so the code and the stamp typed are taken too.
    void CommitNode(const QModelIndex& node, bool leaving);
    // Each true when something typed waits for the leaving commit.
    bool CommitElement(TElementRef ref, bool leaving);
    bool CommitGeneral(bool leaving);
    void IdleCommit();
    void ShowRootFields();
    // again: the element on show is shown anew, its sub-editors staying where they were.
    void ShowElement(const TAtom& element, const QModelIndex& node, int adv, const QString& caption,
                     bool again);
    bool IsFolderNode(const QModelIndex& node) const;
    void ceNameChange();
    // Puts the focus into the name of the element just added, its text selected.
    void ReadyForName();
    // Builds the tree anew, keeping the selected element selected.
    void RebuildTree();
    // The selection leaves a node that is about to go (and whatever is inside it).
    void LeaveNode(const QModelIndex& node);
    void UpdateHistoryButtons();
    void ShowProblemCount(int64_t count);
    // Whether a change came from this window or its panels (which show it already).
    bool OwnOrigin(const QObject* origin) const;
    bool UndoKey(const QObject* watched, QEvent* event);
    // The find box, the panel "Где используется", Back, and Ctrl+click on a drop-down list of
    // elements that follows it to the element.
    void BuildNavigation();
    bool FollowClick(QObject* watched, QEvent* event);
    // Asks before a delete; true to go on. references receives the references that the delete
    // leaves naming nothing, and targets the elements they name, to clear in the same step.
    bool AskDelete(const QModelIndex& node, const std::vector<TElementRef>& gone,
                   std::vector<TUsage>& references, std::vector<TElementRef>& targets);
    bool AskDelete(const QString& what, const std::vector<TElementRef>& gone,
                   std::vector<TUsage>& references, std::vector<TElementRef>& targets);
    // Shows the sheet of a list in the kind area (rlNone: the kind boxes again), with the row
    // of an element current.
    void ShowSheet(RuleList list, int32_t folder, TElementRef select = {});
    // The tree and the sheet keep one selection of elements.
    void TreeSelectionChanged();
    void SheetSelectionChanged();
    bool syncingSelection_ = false;

    // The caption from the file name and the modified mark, which it follows.
    void UpdateCaption();

    TRuleDocument& doc_;
    TFileCommands* files_ = nullptr;
    QTreeView* tree_ = nullptr;
    QSplitter* splitter_ = nullptr;  // between the tree and the panels
    bool splitterSettled_ = false;   // the tree's width taken as it first shows
    QWidget* panelArea_ = nullptr;   // everything right of the tree
    TElementEditor* editor_ = nullptr;
    TRuleTreeModel* model_ = nullptr;
    QToolButton* sbSave_ = nullptr;
    QAction* undo_ = nullptr;
    QToolButton* lbProblems_ = nullptr;
    TProblemCounter* problems_ = nullptr;
    QAction* redo_ = nullptr;
    QTimer* idleCommit_ = nullptr;
    TSignLabel* animSign_ = nullptr;
    QMovie* sign_ = nullptr;

    bool fixedUsable_ = false;  // ceFixed accepts input for attributes and properties

    // The node whose element the panels show, and that element (compared by address only):
    // none for roots, folders and unknown codes.
    QPersistentModelIndex shownNode_;
    RuleList shownList_ = rlNone;
    const TAtom* shownElement_ = nullptr;
    int32_t shownCode_ = 0;
    int shownBox_ = 0;
    // The description as it was shown, so an untouched text keeps its bytes.
    std::string shownDescription_;
    bool skipStore_ = false;
    // A change the panels did not make touched what they show: shown again once the step is in.
    bool reshow_ = false;
    int32_t removedCode_ = 0;

    TAboutForm* aboutForm_ = nullptr;
    TValidateForm* validateForm_ = nullptr;
    TCreateForm* createForm_ = nullptr;
    TDesktop* desktop_ = nullptr;
    std::unique_ptr<TBookExport> bookExport_;

    TSheetView* sheet_ = nullptr;
    TFindPanel* findPanel_ = nullptr;
    TWhereUsedPanel* whereUsed_ = nullptr;
    TDependencyPanel* dependencies_ = nullptr;
    TFormulaGraphWindow* formulaGraph_ = nullptr;
    bool identDone_ = false;  // the user has finished typing an Ident (its field was left)
    bool askingRename_ = false;
    TBackHistory back_;
};
