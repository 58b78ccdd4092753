/*
 * Presents a rule set as a one-column Qt tree: fixed root nodes for the kinds, folders or skill
 * groups below some of them, and the elements as leaves. Nodes lie in one flat vector, and a
 * node's position there is its id, which each model index carries as its internal id. Child lists
 * lie in a second vector, whose entry 0 holds the root nodes. Build makes the whole tree, while
 * Append and Remove change single rows between the matching Qt signals. Removed nodes keep their
 * slot until the next Build, so the ids of the others stay valid.
 */
#include "uRuleTree.h"

#include <unordered_map>

#include "uData.h"
#include "uQtUtils.h"

namespace {

// The element of a list that a node stands for.
template <class T>
TAtom* FindElement(const TAtomList<T>& list, int32_t code, const TAtom* element) {
    return LiveElement(list, code, element);
}

// Kinds whose second level holds folders or skill groups (drawn with the folder picture).
bool FolderKind(int32_t kind) {
    return kind == rkAttribute || kind == rkTrait || kind == rkPerk || kind == rkSkill ||
           kind == rkArmor;
}

}  // namespace

TRuleTreeModel::TRuleTreeModel(QObject* parent) : QAbstractItemModel(parent) {
    // The top-level list has to exist even before the first Build, because ChildrenOf reads entry
    // 0 without a test.
    containers_.emplace_back();
}

void TRuleTreeModel::SetIcons(const QIcon& folder, const QIcon& element) {
    folderIcon_ = folder;
    elementIcon_ = element;
}

// Adds a node as the last child of its parent and returns its id; a negative parent means the top
// level. Any other parent must be a container, since its Children value is used as an index
// unchecked. No signals are sent here, so the caller has to announce the change: Build does it
// with a model reset, Append with an inserted row.
int32_t TRuleTreeModel::AddNode(int32_t parent, const TAtom* element, int32_t value, bool container,
                                const QString& caption) {
    const auto id = static_cast<int32_t>(nodes_.size());
    int32_t children = -1;
    if (container) {
        children = static_cast<int32_t>(containers_.size());
        containers_.push_back({{}, caption});
    }
    // This reference is taken after the push_back above, which may move the containers and would
    // leave an earlier reference dangling.
    std::vector<int32_t>& rows =
        containers_[static_cast<size_t>(parent < 0 ? 0
                                                   : nodes_[static_cast<size_t>(parent)].Children)]
            .Rows;
    nodes_.push_back({element, value, parent, static_cast<int32_t>(rows.size()), children});
    rows.push_back(id);
    return id;
}

// Rebuilds everything inside a model reset, which invalidates the old indexes. The nodes keep the
// addresses of the elements, and Element later looks in RuleSet(), so the argument has to be that
// same rule set.
void TRuleTreeModel::Build(const TRuleSet& ruleSet) {
    beginResetModel();
    nodes_.clear();
    containers_.clear();
    containers_.emplace_back();
    // Ids are handed out anew from 0, so an old text override would land on an unrelated node.
    textNode_ = -1;
    nodeText_.clear();
    // The 12 roots and 21 folders made below come to 33 nodes, which fit in the extra 64; the
    // reserve just spares reallocations.
    nodes_.reserve(static_cast<size_t>(ruleSet.ElementCount()) + 64);

    auto root = [&](const char16_t* caption, int32_t kind) {
        return AddNode(-1, nullptr, kind, true, QString::fromUtf16(caption));
    };
    // A folder's value is its 1-based position among the captions, the same number that
    // intoFolders expects from folderOf.
    auto folders = [&](int32_t parent, std::initializer_list<const char16_t*> captions) {
        std::vector<int32_t> ids;
        int32_t value = 0;
        for (const char16_t* caption : captions)
            ids.push_back(AddNode(parent, nullptr, ++value, true, QString::fromUtf16(caption)));
        return ids;
    };
    // Element nodes go straight into their folder (1-based; elements of no folder get no node).
    auto intoFolders = [&](const auto& list, const std::vector<int32_t>& ids, auto folderOf) {
        for (const auto& element : list) {
            int32_t f = folderOf(element);
            if (f >= 1 && f <= static_cast<int32_t>(ids.size()))
                AddNode(ids[static_cast<size_t>(f - 1)], &element, element.Code, false);
        }
    };
    auto flat = [&](int32_t parent, const auto& list) {
        for (const auto& element : list)
            AddNode(parent, &element, element.Code, false);
    };

    root(u"Общие данные", rkGeneral);

    const int32_t attrs = root(u"Характеристики", rkAttribute);
    // Attribute groups count from 0, hence the + 1: group 2 goes to folder 3. Trait groups below
    // are used as they are, so a trait of group 0 gets no node.
    intoFolders(ruleSet.Attributes,
                folders(attrs, {u"Первичные", u"Вторичные", u"Системные", u"Действия"}),
                [](const TAttribute& a) { return int32_t{a.Group} + 1; });

    const int32_t traits = root(u"Свойства", rkTrait);
    intoFolders(ruleSet.Traits, folders(traits, {u"Свойства персонажа", u"Свойства предметов"}),
                [](const TTrait& t) { return int32_t{t.Group}; });

    const int32_t crits = root(u"Таблицы критических событий", rkCritTable);
    // The fault table is a single object outside the CritTables list, so it gets its own first row
    // with the value 0.
    AddNode(crits, &ruleSet.CritFaultTable, 0, false);
    flat(crits, ruleSet.CritTables);

    const int32_t perks = root(u"Призы и особенности", rkPerk);
    intoFolders(ruleSet.Perks,
                folders(perks, {u"Расовые особенности", u"Классовые особенности",
                                u"Особенности персонажа", u"Призы I", u"Призы II", u"Призы III",
                                u"Призы IV", u"Призы V", u"Особенности предметов"}),
                PerkFolder);

    const int32_t skills = root(u"Умения", rkSkill);
    {
        // Skills go under the first skill group of their code.
        std::unordered_map<int32_t, int32_t> groupNodes;
        groupNodes.reserve(static_cast<size_t>(ruleSet.SkillGroups.Count()));
        // AddNode runs before emplace looks at the code, so a group with a repeated code still
        // gets a node, but emplace keeps the first one and the skills go there. A skill whose
        // group code is unknown gets no node.
        for (const TSkillGroup& g : ruleSet.SkillGroups)
            groupNodes.emplace(g.Code, AddNode(skills, &g, g.Code, true));
        for (const TSkill& s : ruleSet.Skills)
            if (auto it = groupNodes.find(s.SkillGroup); it != groupNodes.end())
                AddNode(it->second, &s, s.Code, false);
    }

    flat(root(u"Расы", rkRace), ruleSet.Races);
    flat(root(u"Классы", rkClass), ruleSet.Classes);
    flat(root(u"Оружие", rkWeapon), ruleSet.Weapons);

    const int32_t armors = root(u"Броня", rkArmor);
    intoFolders(ruleSet.Armors,
                folders(armors, {u"Броня рук", u"Броня ног", u"Броня головы", u"Легкая броня торса",
                                 u"Средняя броня торса", u"Тяжелая броня торса"}),
                [](const TArmor& a) { return ArmorFolderOfGroup(a.Group); });

    flat(root(u"Предметы", rkItem), ruleSet.Items);
    flat(root(u"Заклинания", rkSpell), ruleSet.Spells);
    endResetModel();
}

// ---- model interface -------------------------------------------------------------------------

int32_t TRuleTreeModel::NodeId(const QModelIndex& index) const {
    // An index of another model, such as a proxy, carries an internal id with a different meaning,
    // so it is refused.
    if (!index.isValid() || index.model() != this) return -1;
    const auto id = static_cast<size_t>(index.internalId());
    return id < nodes_.size() ? static_cast<int32_t>(id) : -1;
}

// The row comes from the node itself, which is why Remove has to renumber the siblings. A negative
// id gives the invalid index, which Qt takes as the parent of top-level nodes.
QModelIndex TRuleTreeModel::IndexOf(int32_t id) const {
    if (id < 0) return {};
    return createIndex(nodes_[static_cast<size_t>(id)].Row, 0, quintptr(id));
}

// An invalid parent means the top level, while null means a leaf or an index that is not ours. An
// empty container gives an empty list, not null.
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
    // By Qt's convention only column 0 has children.
    if (parent.isValid() && parent.column() != 0) return 0;
    const std::vector<int32_t>* rows = ChildrenOf(parent);
    return rows ? static_cast<int>(rows->size()) : 0;
}

int TRuleTreeModel::columnCount(const QModelIndex&) const {
    return 1;
}

// Climbs to the root and counts the levels on the way, the root itself being 1: a skill under its
// group has depth 3. The id must be valid.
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
            // The override comes first, so it hides both folder captions and element names.
            if (id == textNode_) return nodeText_;
            if (!node.Element)
                return node.Children >= 0 ? containers_[static_cast<size_t>(node.Children)].Caption
                                          : QString();
            // The name is read through Element at every request, so a renamed element needs no
            // copy updated here, only a repaint.
            if (const TAtom* element = Element(index)) return ToQt(element->Name);
            return QString();
        case Qt::DecorationRole: {
            int depth = 0;
            const int32_t root = RootIdOf(id, &depth);
            // Roots get the folder picture, and so does the second level of the FolderKind kinds.
            // A skill group therefore looks like a folder, while a race, also at depth 2, does
            // not.
            bool folder =
                depth == 1 || (depth == 2 && FolderKind(nodes_[static_cast<size_t>(root)].Value));
            return folder ? folderIcon_ : elementIcon_;
        }
        case Qt::UserRole:
            return node.Value;
        default:
            return {};
    }
}

Qt::ItemFlags TRuleTreeModel::flags(const QModelIndex& index) const {
    const int32_t id = NodeId(index);
    if (id < 0) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // An empty container does not get this flag, because Append may still give it children.
    if (nodes_[static_cast<size_t>(id)].Children < 0) f |= Qt::ItemNeverHasChildren;
    return f;
}

// ---- nodes ---------------------------------------------------------------------------------

int32_t TRuleTreeModel::Value(const QModelIndex& node) {
    // An invalid index gives 0, which is also the value of the fault table's node, so 0 alone does
    // not prove that there is no node.
    return node.isValid() ? node.data(Qt::UserRole).toInt() : 0;
}

// Element passes this value on as the code to look up, so the node has to follow when its element
// gets another code.
void TRuleTreeModel::SetValue(const QModelIndex& node, int32_t value) {
    const int32_t id = NodeId(node);
    if (id < 0) return;
    nodes_[static_cast<size_t>(id)].Value = value;
    emit dataChanged(node, node, {Qt::UserRole});
}

QModelIndex TRuleTreeModel::RootOf(const QModelIndex& node) const {
    const int32_t id = NodeId(node);
    return id < 0 ? QModelIndex() : IndexOf(RootIdOf(id, nullptr));
}

// Remembers the last node passed on the way up. A skill gives its group and a race gives itself; a
// root has nothing below it on the path, so the result is invalid.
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

// Looks at direct children only; of several with the same value the first row wins.
QModelIndex TRuleTreeModel::ChildWithValue(const QModelIndex& parent, int32_t value) const {
    const std::vector<int32_t>* rows = ChildrenOf(parent);
    if (!rows) return {};
    for (int32_t id : *rows)
        if (nodes_[static_cast<size_t>(id)].Value == value) return IndexOf(id);
    return {};
}

// Resolves a node to its element in the current rule set. The root's value selects the list, and
// the stored pointer is not followed here but handed to the lookup along with the code. Roots,
// plain folders and removed nodes have no element and give null.
TAtom* TRuleTreeModel::Element(const QModelIndex& index) const {
    const int32_t id = NodeId(index);
    if (id < 0) return nullptr;
    const TNode& node = nodes_[static_cast<size_t>(id)];
    if (!node.Element) return nullptr;
    int depth = 0;
    const int32_t kind = nodes_[static_cast<size_t>(RootIdOf(id, &depth))].Value;
    TRuleSet& rs = RuleSet();
    switch (kind) {
        case rkAttribute:
            return FindElement(rs.Attributes, node.Value, node.Element);
        case rkTrait:
            return FindElement(rs.Traits, node.Value, node.Element);
        case rkCritTable:
            // This table is recognised by its address, as it is not an entry of CritTables.
            if (node.Element == &rs.CritFaultTable) return &rs.CritFaultTable;
            return FindElement(rs.CritTables, node.Value, node.Element);
        case rkPerk:
            return FindElement(rs.Perks, node.Value, node.Element);
        case rkSkill:
            // Groups and skills share one root, so the depth tells them apart: 2 is a group, 3 a
            // skill.
            return depth == 2 ? FindElement(rs.SkillGroups, node.Value, node.Element)
                              : FindElement(rs.Skills, node.Value, node.Element);
        case rkRace:
            return FindElement(rs.Races, node.Value, node.Element);
        case rkClass:
            return FindElement(rs.Classes, node.Value, node.Element);
        case rkWeapon:
            return FindElement(rs.Weapons, node.Value, node.Element);
        case rkArmor:
            return FindElement(rs.Armors, node.Value, node.Element);
        case rkItem:
            return FindElement(rs.Items, node.Value, node.Element);
        case rkSpell:
            return FindElement(rs.Spells, node.Value, node.Element);
        default:
            return nullptr;
    }
}

// Refuses the top level and leaf parents by returning an invalid index. The element must already
// be in its place in the rule set, because the node keeps its address.
QModelIndex TRuleTreeModel::Append(const QModelIndex& parent, const TAtom& element,
                                   bool container) {
    const int32_t parentId = NodeId(parent);
    const std::vector<int32_t>* rows = ChildrenOf(parent);
    if (parentId < 0 || !rows) return {};
    const auto row = static_cast<int>(rows->size());
    // Qt requires this announcement before the data changes. The rows pointer must not be used
    // after AddNode, which may move the containers.
    beginInsertRows(parent, row, row);
    const int32_t id = AddNode(parentId, &element, element.Code, container);
    endInsertRows();
    return IndexOf(id);
}

// Detaches a node and everything below it without freeing the slots, since erasing them would
// shift the ids of all later nodes. Without its element pointer a leftover id resolves to null in
// Element.
void TRuleTreeModel::Forget(int32_t id) {
    TNode& node = nodes_[static_cast<size_t>(id)];
    if (id == textNode_) {
        textNode_ = -1;
        nodeText_.clear();
    }
    node.Element = nullptr;
    if (node.Children >= 0) {
        std::vector<int32_t> rows;
        // Emptying the list first makes the removed container report no rows, and the loop runs
        // over a local copy.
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
    // Later siblings move up by one: after removing row 1 of 4, the old rows 2 and 3 become 1 and
    // 2. Their ids stay the same.
    for (size_t i = static_cast<size_t>(row); i < rows.size(); ++i)
        nodes_[static_cast<size_t>(rows[i])].Row = static_cast<int32_t>(i);
    // Has to come after the row was taken from its parent's list and before endRemoveRows, so that
    // views do not meet a half-detached node.
    Forget(id);
    endRemoveRows();
}

// Shows a text in place of the node's name without touching the element. One node at a time can
// have it, so setting it on another node first restores and repaints the previous one.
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
    // The index is taken before the id is reset, as it is needed for the repaint signal below.
    const QModelIndex node = IndexOf(textNode_);
    textNode_ = -1;
    nodeText_.clear();
    emit dataChanged(node, node, {Qt::DisplayRole});
}
