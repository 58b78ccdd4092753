#include "uRuleTree.h"

#include <limits>

#include <QColor>
#include <algorithm>
#include <climits>
#include <unordered_map>

#include "uPanelUtils.h"

namespace {

// Kinds whose second level holds folders or skill groups (drawn with the folder picture).
bool FolderKind(int32_t kind) {
    return HasFolders(kind) || kind == rkSkill;
}

}  // namespace

TRuleTreeModel::TRuleTreeModel(const TRuleDocument& document, QObject* parent)
    : QAbstractItemModel(parent), doc_(document) {
    containers_.emplace_back();
}

void TRuleTreeModel::SetIcons(const QIcon& folder, const QIcon& element) {
    folderIcon_ = folder;
    elementIcon_ = element;
}

int32_t TRuleTreeModel::AddNode(int32_t parent, const TAtom* element, int32_t value, bool container,
                                const QString& caption) {
    const auto id = static_cast<int32_t>(nodes_.size());
    const int32_t c = parent < 0 ? 0 : nodes_[static_cast<size_t>(parent)].Children;
    if (c == byElementContainer_) {
        // A few nodes are looked through beside the sorted ones; many are sorted in anew.
        constexpr size_t kAddedBeside = 64;
        if (byElementAdded_.size() < kAddedBeside)
            byElementAdded_.push_back(id);
        else
            byElementContainer_ = -1;
    }
    int32_t children = -1;
    if (container) {
        children = static_cast<int32_t>(containers_.size());
        containers_.push_back({{}, caption});
    }
    std::vector<int32_t>& rows = containers_[static_cast<size_t>(c)].Rows;
    nodes_.push_back({element, value, parent, static_cast<int32_t>(rows.size()), children});
    rows.push_back(id);
    return id;
}

void TRuleTreeModel::Build(const TRuleSet& ruleSet) {
    beginResetModel();
    byElementContainer_ = -1;
    nodes_.clear();
    containers_.clear();
    containers_.emplace_back();
    textNode_ = -1;
    nodeText_.clear();
    nodes_.reserve(static_cast<size_t>(ruleSet.ElementCount()) + 64);

    for (const TKindInfo& kind : Kinds()) {
        const int32_t root = AddNode(-1, nullptr, kind.Kind, true, kind.Root);
        if (kind.List == rlGeneral) continue;
        if (kind.Kind == rkCritTable) AddNode(root, &ruleSet.CritFaultTable, 0, false);
        if (kind.Kind == rkSkill) {
            // Skills go under the first skill group of their code.
            std::unordered_map<int32_t, int32_t> groupNodes;
            groupNodes.reserve(static_cast<size_t>(ruleSet.SkillGroups.Count()));
            for (const TSkillGroup& g : ruleSet.SkillGroups)
                groupNodes.emplace(g.Code, AddNode(root, &g, g.Code, true));
            for (const TSkill& s : ruleSet.Skills)
                if (auto it = groupNodes.find(s.SkillGroup); it != groupNodes.end())
                    AddNode(it->second, &s, s.Code, false);
            continue;
        }
        // The folders, then each element straight into its folder (1-based; an element of no
        // folder gets no node), or under the root for a kind without folders.
        std::vector<int32_t> folders;
        int32_t value = 0;
        for (const QString& caption : kind.Folders)
            folders.push_back(AddNode(root, nullptr, ++value, true, caption));
        VisitList(ruleSet, kind.List, [&](const auto& list) {
            for (const auto& element : list) {
                if (folders.empty()) {
                    AddNode(root, &element, element.Code, false);
                    continue;
                }
                const int32_t f = FolderOf(kind.List, element);
                if (f >= 1 && f <= static_cast<int32_t>(folders.size()))
                    AddNode(folders[static_cast<size_t>(f - 1)], &element, element.Code, false);
            }
        });
    }
    endResetModel();
}

// ---- model interface -------------------------------------------------------------------------

int32_t TRuleTreeModel::NodeId(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != this) return -1;
    const auto id = static_cast<size_t>(index.internalId());
    return id < nodes_.size() ? static_cast<int32_t>(id) : -1;
}

QModelIndex TRuleTreeModel::IndexOf(int32_t id) const {
    if (id < 0) return {};
    return createIndex(nodes_[static_cast<size_t>(id)].Row, 0, quintptr(id));
}

const std::vector<int32_t>* TRuleTreeModel::ChildrenOf(const QModelIndex& parent) const {
    if (!parent.isValid()) return &containers_[0].Rows;
    const int32_t id = NodeId(parent);
    if (id < 0) return nullptr;
    const int32_t c = nodes_[static_cast<size_t>(id)].Children;
    return c < 0 ? nullptr : &containers_[static_cast<size_t>(c)].Rows;
}

QModelIndex TRuleTreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (column != 0 || row < 0) return {};
    const std::vector<int32_t>* rows = ChildrenOf(parent);
    if (!rows || static_cast<size_t>(row) >= rows->size()) return {};
    return createIndex(row, 0, quintptr((*rows)[static_cast<size_t>(row)]));
}

QModelIndex TRuleTreeModel::parent(const QModelIndex& child) const {
    const int32_t id = NodeId(child);
    if (id < 0) return {};
    return IndexOf(nodes_[static_cast<size_t>(id)].Parent);
}

int TRuleTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() && parent.column() != 0) return 0;
    const std::vector<int32_t>* rows = ChildrenOf(parent);
    return rows ? static_cast<int>(rows->size()) : 0;
}

int TRuleTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

int32_t TRuleTreeModel::RootIdOf(int32_t id, int* depth) const {
    int d = 1;
    while (nodes_[static_cast<size_t>(id)].Parent >= 0) {
        id = nodes_[static_cast<size_t>(id)].Parent;
        ++d;
    }
    if (depth) *depth = d;
    return id;
}

QVariant TRuleTreeModel::data(const QModelIndex& index, int role) const {
    const int32_t id = NodeId(index);
    if (id < 0) return {};
    const TNode& node = nodes_[static_cast<size_t>(id)];
    switch (role) {
        case Qt::DisplayRole:
            if (id == textNode_) return nodeText_;
            if (!node.Element)
                return node.Children >= 0 ? containers_[static_cast<size_t>(node.Children)].Caption
                                          : QString();
            if (const TAtom* element = Element(index)) return ToQt(element->Name);
            return QString();
        case Qt::DecorationRole: {
            int depth = 0;
            const int32_t root = RootIdOf(id, &depth);
            bool folder =
                depth == 1 || (depth == 2 && FolderKind(nodes_[static_cast<size_t>(root)].Value));
            return folder ? folderIcon_ : elementIcon_;
        }
        case Qt::UserRole:
            return node.Value;
        case Qt::BackgroundRole:
            return CompareMarkColor(CompareMarkOf(id));
        case Qt::ToolTipRole:
            if (const QString hint = CompareMarkHint(id); !hint.isEmpty()) {
                const QVariant problem = ProblemMark(id, role);
                return problem.isValid() ? problem.toString() + QLatin1Char('\n') + hint : hint;
            }
            return ProblemMark(id, role);
        case Qt::ForegroundRole:
            return ProblemMark(id, role);
        default:
            return {};
    }
}

QVariant TRuleTreeModel::ProblemMark(int32_t id, int role) const {
    const TNode& node = nodes_[static_cast<size_t>(id)];
    switch (role) {
        case Qt::ForegroundRole:
        case Qt::ToolTipRole: {
            if (!marked_) return {};
            int depth = 0;
            const int32_t kind = nodes_[static_cast<size_t>(RootIdOf(id, &depth))].Value;
            bool marked = false;
            if (node.Parent < 0)
                marked = kind == rkGeneral && marked_(rlGeneral, 0);
            else if (node.Element)
                marked = marked_(
                    ListOfNode(kind, depth == 2, node.Element == &doc_.Set().CritFaultTable),
                    node.Value);
            if (!marked) return {};
            if (role == Qt::ForegroundRole) return QColor(0xb0, 0x00, 0x00);
            return QStringLiteral("Есть ошибки: их показывает окно проверки (F9)");
        }
        default:
            return {};
    }
}

void TRuleTreeModel::SetProblemMarks(std::function<bool(RuleList, int32_t)> marked) {
    marked_ = std::move(marked);
}

void TRuleTreeModel::SetCompareMarks(std::function<TCompareMark(RuleList, int32_t)> element,
                                     std::function<int(int32_t)> lostInKind) {
    compared_ = std::move(element);
    lost_ = std::move(lostInKind);
}

TRuleTreeModel::TCompareMark TRuleTreeModel::CompareMarkOf(int32_t id) const {
    if (!compared_) return TCompareMark::None;
    const TNode& node = nodes_[static_cast<size_t>(id)];
    int depth = 0;
    const int32_t kind = nodes_[static_cast<size_t>(RootIdOf(id, &depth))].Value;
    if (node.Parent < 0) {
        if (kind == rkGeneral) return compared_(rlGeneral, 0);
        return lost_ && lost_(kind) > 0 ? TCompareMark::LostElements : TCompareMark::None;
    }
    if (!node.Element) return TCompareMark::None;
    return compared_(ListOfNode(kind, depth == 2, node.Element == &doc_.Set().CritFaultTable),
                     node.Value);
}

QVariant TRuleTreeModel::CompareMarkColor(TCompareMark mark) {
    switch (mark) {
        case TCompareMark::Added:
            return QColor(0xc8, 0xf0, 0xc8);
        case TCompareMark::Changed:
            return QColor(0xfa, 0xe6, 0xa8);
        case TCompareMark::LostElements:
            return QColor(0xf4, 0xc8, 0xc8);
        case TCompareMark::None:
            break;
    }
    return {};
}

QString TRuleTreeModel::CompareMarkHint(int32_t id) const {
    switch (CompareMarkOf(id)) {
        case TCompareMark::Added:
            return QStringLiteral("Добавлен: в другой версии его нет");
        case TCompareMark::Changed:
            return QStringLiteral("Изменён: панель «Сравнение» показывает, что иначе");
        case TCompareMark::LostElements: {
            int depth = 0;
            const int32_t kind = nodes_[static_cast<size_t>(RootIdOf(id, &depth))].Value;
            return QStringLiteral("Удалено элементов: %1 (их показывает панель «Сравнение»)")
                .arg(lost_(kind));
        }
        case TCompareMark::None:
            break;
    }
    return {};
}

Qt::ItemFlags TRuleTreeModel::flags(const QModelIndex& index) const {
    const int32_t id = NodeId(index);
    if (id < 0) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (nodes_[static_cast<size_t>(id)].Children < 0) f |= Qt::ItemNeverHasChildren;
    return f;
}

// ---- nodes ---------------------------------------------------------------------------------

int32_t TRuleTreeModel::Value(const QModelIndex& node) {
    return node.isValid() ? node.data(Qt::UserRole).toInt() : 0;
}

QModelIndex TRuleTreeModel::RootOf(const QModelIndex& node) const {
    const int32_t id = NodeId(node);
    return id < 0 ? QModelIndex() : IndexOf(RootIdOf(id, nullptr));
}

QModelIndex TRuleTreeModel::SecondLevelOf(const QModelIndex& node) const {
    int32_t id = NodeId(node);
    if (id < 0) return {};
    int32_t below = -1;
    while (nodes_[static_cast<size_t>(id)].Parent >= 0) {
        below = id;
        id = nodes_[static_cast<size_t>(id)].Parent;
    }
    return IndexOf(below);
}

QModelIndex TRuleTreeModel::ChildWithValue(const QModelIndex& parent, int32_t value) const {
    const std::vector<int32_t>* rows = ChildrenOf(parent);
    if (!rows) return {};
    for (int32_t id : *rows)
        if (nodes_[static_cast<size_t>(id)].Value == value) return IndexOf(id);
    return {};
}

const TAtom* TRuleTreeModel::Element(const QModelIndex& index) const {
    return doc_.Element(RefOf(index));
}

TElementRef TRuleTreeModel::RefOf(const QModelIndex& index) const {
    const int32_t id = NodeId(index);
    if (id < 0) return {};
    const TNode& node = nodes_[static_cast<size_t>(id)];
    if (!node.Element) return {};
    int depth = 0;
    const int32_t kind = nodes_[static_cast<size_t>(RootIdOf(id, &depth))].Value;
    const RuleList list = ListOfNode(kind, depth == 2, node.Element == &doc_.Set().CritFaultTable);
    return doc_.RefOf(list, node.Element, node.Value);
}

int32_t TRuleTreeModel::RootId(int32_t kind) const {
    for (int32_t id : containers_[0].Rows)
        if (nodes_[static_cast<size_t>(id)].Value == kind) return id;
    return -1;
}

int32_t TRuleTreeModel::ParentIdOf(RuleList list, const TAtom& element) const {
    const int32_t root = RootId(KindOfList(list));
    if (root < 0) return -1;
    const std::vector<int32_t>& rows =
        containers_[static_cast<size_t>(nodes_[static_cast<size_t>(root)].Children)].Rows;
    if (list == rlSkills) {
        const int32_t group = static_cast<const TSkill&>(element).SkillGroup;
        for (int32_t id : rows)
            if (nodes_[static_cast<size_t>(id)].Value == group) return id;
        return -1;
    }
    const int32_t folder = FolderOf(list, element);
    if (folder < 0) return root;
    if (folder < 1 || folder > static_cast<int32_t>(rows.size())) return -1;
    return rows[static_cast<size_t>(folder - 1)];
}

int32_t TRuleTreeModel::ChildOf(int32_t parent, const TAtom* element, int64_t near) const {
    const int32_t c = parent < 0 ? -1 : nodes_[static_cast<size_t>(parent)].Children;
    if (c < 0) return -1;
    // Elements are looked for in the order they stand (or the reverse) far more often than not:
    // a step over many elements of a folder, its undo. The search goes out from where the last
    // one was found, both ways.
    const std::vector<int32_t>& rows = containers_[static_cast<size_t>(c)].Rows;
    const auto n = static_cast<int64_t>(rows.size());
    const int64_t start = hintContainer_ == c && hintRow_ < n ? hintRow_ : 0;
    auto found = [&](int64_t i) {
        if (i < 0 || i >= n) return false;
        if (nodes_[static_cast<size_t>(rows[static_cast<size_t>(i)])].Element != element)
            return false;
        hintContainer_ = c;
        hintRow_ = i;
        return true;
    };
    constexpr int64_t kNear = 64;
    auto around = [&](int64_t from) -> int32_t {
        for (int64_t d = 0; d <= std::min(n, kNear); ++d) {
            if (found(from + d)) return rows[static_cast<size_t>(from + d)];
            if (d > 0 && found(from - d)) return rows[static_cast<size_t>(from - d)];
        }
        return -1;
    };
    // Where the caller expects it first (an element of a list without folders stands at its
    // index), then where the last one was.
    if (near >= 0 && near != start)
        if (const int32_t id = around(std::min(near, n - 1)); id >= 0) return id;
    if (const int32_t id = around(start); id >= 0) return id;
    if (n <= 2 * kNear) return -1;
    // Far away (the elements of a sorted sheet, an element put back in the middle, one not
    // there yet): the folder's nodes by element, sorted once; the nodes added to the folder since
    // are kept beside them, and nodes gone are told by their forgotten element, so a folder whose
    // nodes come and go one by one is not sorted again each time.
    if (byElementContainer_ != c) {
        byElement_.clear();
        byElement_.reserve(rows.size());
        for (int32_t id : rows)
            byElement_.push_back({nodes_[static_cast<size_t>(id)].Element, id});
        std::sort(byElement_.begin(), byElement_.end());
        byElementAdded_.clear();
        byElementContainer_ = c;
    }
    auto take = [&](int32_t id) {
        if (nodes_[static_cast<size_t>(id)].Element != element) return false;
        hintContainer_ = c;
        hintRow_ = nodes_[static_cast<size_t>(id)].Row;
        return true;
    };
    for (const int32_t id : byElementAdded_)
        if (take(id)) return id;
    for (auto it = std::lower_bound(byElement_.begin(), byElement_.end(),
                                    std::pair<const TAtom*, int32_t>{element, INT32_MIN});
         it != byElement_.end() && it->first == element; ++it)
        if (take(it->second)) return it->second;
    return -1;
}

int64_t TRuleTreeModel::RowNear(TElementRef ref) {
    // The critical-fault table stands before the critical-hit tables.
    return ref.List == rlCritTables ? int64_t{ref.Index} + 1 : ref.Index;
}

QModelIndex TRuleTreeModel::NodeOf(TElementRef ref) const {
    if (ref.List == rlGeneral) return IndexOf(RootId(rkGeneral));
    const TAtom* element = doc_.Element(ref);
    if (!element) return {};
    int32_t id = ChildOf(ParentIdOf(ref.List, *element), element, RowNear(ref));
    if (id < 0) {
        // Not where its group says: a node left where the element's group was before. Nodes of
        // removed elements forget theirs, so only a live node can match.
        for (size_t n = 0; n < nodes_.size() && id < 0; ++n)
            if (nodes_[n].Element == element && nodes_[n].Parent >= 0) id = static_cast<int32_t>(n);
    }
    return IndexOf(id);
}

bool TRuleTreeModel::SkillsUnderOtherGroup(int32_t code, const TAtom* group) const {
    bool skills = false;
    for (const TSkill& skill : doc_.Set().Skills)
        if (skill.SkillGroup == code) {
            skills = true;
            break;
        }
    if (!skills) return false;
    // A group put in finds skills of its code under a twin, or skills of no group yet that it
    // should now take; a group taken out leaves its code's skills to a twin.
    if (group) return true;
    for (const TSkillGroup& other : doc_.Set().SkillGroups)
        if (other.Code == code) return true;
    return false;
}

bool TRuleTreeModel::Inserted(TElementRef ref) {
    const TAtom* element = doc_.Element(ref);
    if (!element) return true;
    if (ref.List == rlSkillGroups && SkillsUnderOtherGroup(element->Code, element)) return false;
    const int32_t parent = ParentIdOf(ref.List, *element);
    if (parent < 0) return true;  // an element that fits no folder has no node
    // Its row: the elements before it in its list that are under the same node.
    int32_t row = ref.List == rlCritTables ? 1 : 0;  // the critical-fault table comes first
    const int32_t folder = FolderOf(ref.List, *element);
    std::vector<int32_t>& rows =
        containers_[static_cast<size_t>(nodes_[static_cast<size_t>(parent)].Children)].Rows;
    VisitList(doc_.Set(), ref.List, [&](const auto& list) {
        // When the node's last child stands for an element before this one in the list (an
        // element added or pasted at the end), the new node goes last, with no count.
        if (!rows.empty()) {
            const TNode& last = nodes_[static_cast<size_t>(rows.back())];
            const int32_t index = list.IndexOfCode(last.Value);
            if (index >= 0 && index < ref.Index && list.GetByIndex(index) == last.Element) {
                row = std::numeric_limits<int32_t>::max();
                return;
            }
        }
        // A step that puts in several elements may have had the tree built anew on the way (a
        // skill group put in with its skills): what that build placed is not placed twice.
        if (ChildOf(parent, element, RowNear(ref)) >= 0) {
            row = -1;
            return;
        }
        // A list without folders: every element before it has its node under the root.
        if (ref.List != rlSkills && folder < 0) {
            row += ref.Index;
            return;
        }
        for (int32_t i = 0; i < ref.Index; ++i) {
            const TAtom& before = *list.GetByIndex(i);
            if (ref.List == rlSkills)
                row += static_cast<const TSkill&>(before).SkillGroup ==
                       static_cast<const TSkill*>(element)->SkillGroup;
            else
                row += folder < 0 || FolderOf(ref.List, before) == folder;
        }
    });
    if (row < 0) return true;
    row = std::min(row, static_cast<int32_t>(rows.size()));
    beginInsertRows(IndexOf(parent), row, row);
    const int32_t id = AddNode(parent, element, element->Code, ref.List == rlSkillGroups);
    rows.pop_back();  // AddNode appended it: it goes to its row
    rows.insert(rows.begin() + row, id);
    for (size_t i = static_cast<size_t>(row); i < rows.size(); ++i)
        nodes_[static_cast<size_t>(rows[i])].Row = static_cast<int32_t>(i);
    endInsertRows();
    return true;
}

bool TRuleTreeModel::Changed(TElementRef ref) {
    const TAtom* element = doc_.Element(ref);
    if (!element) return true;
    const QModelIndex node = NodeOf(ref);
    const int32_t id = NodeId(node);
    const int32_t parent = ParentIdOf(ref.List, *element);
    if (id >= 0 && nodes_[static_cast<size_t>(id)].Parent == parent) {
        TNode& n = nodes_[static_cast<size_t>(id)];
        if (n.Value != element->Code && ref.List != rlCritFault) {
            if (ref.List == rlSkillGroups) return false;  // its skills follow the new code
            n.Value = element->Code;
        }
        emit dataChanged(node, node, {Qt::DisplayRole, Qt::UserRole});
        return true;
    }
    // Another folder now (or none, or one at last): the node moves.
    if (ref.List == rlSkillGroups) return false;
    if (id >= 0) Remove(node);
    return Inserted(ref);
}

bool TRuleTreeModel::Removed(TElementRef ref, int32_t code) {
    return ref.List != rlSkillGroups || !SkillsUnderOtherGroup(code, nullptr);
}

void TRuleTreeModel::Forget(int32_t id) {
    TNode& node = nodes_[static_cast<size_t>(id)];
    if (id == textNode_) {
        textNode_ = -1;
        nodeText_.clear();
    }
    node.Element = nullptr;  // so a far look-up passes over it
    if (node.Children >= 0) {
        std::vector<int32_t> rows;
        rows.swap(containers_[static_cast<size_t>(node.Children)].Rows);
        for (int32_t child : rows)
            Forget(child);
    }
}

void TRuleTreeModel::Remove(const QModelIndex& node) {
    const int32_t id = NodeId(node);
    if (id < 0) return;
    const int32_t parentId = nodes_[static_cast<size_t>(id)].Parent;
    const int32_t c = parentId < 0 ? 0 : nodes_[static_cast<size_t>(parentId)].Children;
    const int32_t row = nodes_[static_cast<size_t>(id)].Row;
    beginRemoveRows(IndexOf(parentId), row, row);
    std::vector<int32_t>& rows = containers_[static_cast<size_t>(c)].Rows;
    rows.erase(rows.begin() + row);
    for (size_t i = static_cast<size_t>(row); i < rows.size(); ++i)
        nodes_[static_cast<size_t>(rows[i])].Row = static_cast<int32_t>(i);
    Forget(id);
    endRemoveRows();
}

void TRuleTreeModel::SetNodeText(const QModelIndex& node, const QString& text) {
    const int32_t id = NodeId(node);
    if (id < 0) return;
    if (textNode_ >= 0 && textNode_ != id) ClearNodeText();
    textNode_ = id;
    nodeText_ = text;
    emit dataChanged(node, node, {Qt::DisplayRole});
}

void TRuleTreeModel::ClearNodeText() {
    if (textNode_ < 0) return;
    const QModelIndex node = IndexOf(textNode_);
    textNode_ = -1;
    nodeText_.clear();
    emit dataChanged(node, node, {Qt::DisplayRole});
}
