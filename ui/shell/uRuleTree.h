// The rule tree of the main window as a model over the current rule set. A node is a few integers
// and the address of the element it stands for; texts are read from the elements when the view
// draws them, so a tree of a million elements costs a few dozen bytes a node and builds in one
// pass over the lists.
//
// Every node carries one integer value (Qt::UserRole): the kind number of a root, the number of a
// folder, the code of an element (0 for the critical-fault table). The element of a node is found
// by its code in the element's list, so a lookup is constant time; when a list holds several
// elements of one code (a damaged or hand-made file), the node still finds the very element it
// was made for, never the first of its code. The stored address is only compared with the
// addresses of the live elements, never followed, so a node whose element is gone finds nothing.
#pragma once

#include <QAbstractItemModel>
#include <QIcon>
#include <cstdint>
#include <functional>
#include <vector>

#include "uRuleDocument.h"

class TAtom;
class TRuleSet;

class TRuleTreeModel : public QAbstractItemModel {
    Q_OBJECT
  public:
    // The tree of the document's set; it reads the elements there.
    explicit TRuleTreeModel(const TRuleDocument& document, QObject* parent = nullptr);

    // The pictures of folders (roots, sub-group folders, skill groups) and of elements; each with
    // its picture for the selected state.
    void SetIcons(const QIcon& folder, const QIcon& element);
    // Which elements have problems (rlGeneral with code 0 for the general data): their nodes are
    // drawn in red with a hint. The marks are read as rows are drawn, so after they change the
    // view needs only to draw its rows again.
    void SetProblemMarks(std::function<bool(RuleList list, int32_t code)> marked);
    // The marks of a comparison with another version of the set: an element added or changed
    // since then (by its list and code), and a root of a kind that has lost elements since. Drawn
    // as the background of the node, with a hint; none when not comparing.
    enum class TCompareMark { None, Added, Changed, LostElements };
    void SetCompareMarks(std::function<TCompareMark(RuleList list, int32_t code)> element,
                         std::function<int(int32_t kind)> lostInKind);

    // Rebuilds every node from the rule set (a model reset): the twelve roots in their fixed order,
    // the folders, and one node per element in list order. Elements whose group matches no folder
    // and skills of no existing skill group get no node; skills are listed under the first skill
    // group of their code.
    void Build(const TRuleSet& ruleSet);

    QModelIndex index(int row, int column,
                      const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The value of a node; 0 for an invalid index.
    static int32_t Value(const QModelIndex& node);
    // The root on the path to a node, and the node on the second level of that path (invalid for
    // a root).
    QModelIndex RootOf(const QModelIndex& node) const;
    QModelIndex SecondLevelOf(const QModelIndex& node) const;
    // The first child of parent (of the roots for an invalid parent) whose value is `value`.
    QModelIndex ChildWithValue(const QModelIndex& parent, int32_t value) const;

    // The element of the document's set a node stands for; none for roots, folders and nodes
    // whose element no longer exists.
    const TAtom* Element(const QModelIndex& node) const;
    // The place of a node's element in the set; invalid for roots and folders.
    TElementRef RefOf(const QModelIndex& node) const;
    // The node of an element of the set; invalid when it has none (a group that fits no folder).
    QModelIndex NodeOf(TElementRef ref) const;

    // Keeping the tree in step with the set, element by element. Each returns false where the
    // change needs the tree built anew: a skill group put in, taken out or renumbered while
    // skills or another group share its code.
    // An element came into its list at this place: its node goes where a build would put it.
    bool Inserted(TElementRef ref);
    // An element changed: its node takes its code, and moves when its folder changed.
    bool Changed(TElementRef ref);
    // An element left its list from this place (its node was removed before).
    bool Removed(TElementRef ref, int32_t code);
    // Removes a node with its children.
    void Remove(const QModelIndex& node);

    // Shows a text for a node in place of its element's name (the name being typed) until the
    // text is cleared, the node removed or the tree rebuilt.
    void SetNodeText(const QModelIndex& node, const QString& text);
    void ClearNodeText();

  private:
    struct TNode {
        const TAtom* Element = nullptr;  // compared with live elements only, never followed
        int32_t Value = 0;
        int32_t Parent = -1;    // node index, -1 for a root
        int32_t Row = 0;        // position among the parent's children
        int32_t Children = -1;  // index into containers_, -1 for a node that holds none
    };
    struct TContainer {
        std::vector<int32_t> Rows;  // node indexes in display order
        QString Caption;            // text of a root or folder
    };

    int32_t NodeId(const QModelIndex& index) const;
    QVariant ProblemMark(int32_t id, int role) const;
    TCompareMark CompareMarkOf(int32_t id) const;
    static QVariant CompareMarkColor(TCompareMark mark);
    QString CompareMarkHint(int32_t id) const;
    QModelIndex IndexOf(int32_t id) const;
    const std::vector<int32_t>* ChildrenOf(const QModelIndex& parent) const;
    int32_t RootIdOf(int32_t id, int* depth) const;
    int32_t AddNode(int32_t parent, const TAtom* element, int32_t value, bool container,
                    const QString& caption = QString());
    void Forget(int32_t id);
    // The root of a kind.
    int32_t RootId(int32_t kind) const;
    // The node an element of a list belongs under (a root, a folder or a skill group); -1 when it
    // has no place in the tree.
    int32_t ParentIdOf(RuleList list, const TAtom& element) const;
    // The child of a node that stands for the element; -1 when none does. It is looked for near
    // the row `near` first, when one is given.
    int32_t ChildOf(int32_t parent, const TAtom* element, int64_t near = -1) const;
    // The row an element's node has when its list has no folders: where to look for it first.
    static int64_t RowNear(TElementRef ref);
    // Whether skills of a code are listed under a skill group other than that one.
    bool SkillsUnderOtherGroup(int32_t code, const TAtom* group) const;

    const TRuleDocument& doc_;

    std::vector<TNode> nodes_;
    std::vector<TContainer> containers_;  // containers_[0] holds the roots
    QIcon folderIcon_;
    QIcon elementIcon_;
    std::function<bool(RuleList, int32_t)> marked_;
    std::function<TCompareMark(RuleList, int32_t)> compared_;
    std::function<int(int32_t)> lost_;
    // Where ChildOf found the last element: the container and the row.
    mutable int32_t hintContainer_ = -1;
    mutable int64_t hintRow_ = 0;
    // The nodes of one container by their elements, for finding far from the last one.
    mutable int32_t byElementContainer_ = -1;
    mutable std::vector<std::pair<const TAtom*, int32_t>> byElement_;
    // The nodes added to that container since it was sorted.
    mutable std::vector<int32_t> byElementAdded_;
    int32_t textNode_ = -1;
    QString nodeText_;
};
