/*
 * Shows the formula relations of one element in both directions, and a warning line when its value
 * depends on itself. ShowFor keeps the target and Refresh rebuilds the whole list from the
 * document; this happens on a new target, on a change of the document and when the panel becomes
 * visible, the first two only while it is on show. Each line that leads somewhere carries its
 * place, which a click sends out through Jump. The formula graph serves only the cycle warning in
 * Refresh and is cached, while the users of a name come from FindReferences.
 */
#include "uDependencyPanel.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "uFormulaField.h"
#include "uPanelUtils.h"

namespace {

// Holds the TElementRef a line jumps to. Headings and lines without a target leave it unset, and
// the jump handler tests for that.
constexpr int kRefRole = Qt::UserRole;

// The formula fields of an element, as the reference relation hands them out.
template <class E>
std::vector<std::string_view> FormulasOf(const E& element) {
    std::vector<std::string_view> formulas;
    ForEachReference(element, [&](const TConstRef& ref) {
        // The views refer to the formula text without copying it, so they must not outlive a
        // change of the set. Refresh uses them up within one call.
        if (ref.Formula) formulas.emplace_back(*ref.Formula);
    });
    return formulas;
}

// The Russian name of a formula field at its path.
QString FieldWord(RuleList list, const TFieldPath& path) {
    if (path.Field == "Range") return QStringLiteral("дальность");
    if (path.Field == "Region") return QStringLiteral("размер зоны");
    // Any field other than the two above is named by its list alone: the value formula for an
    // attribute, the initial value formula for the rest.
    return list == rlAttributes ? QStringLiteral("формула значения")
                                : QStringLiteral("формула начального значения");
}

}  // namespace

// Whatever is neither an attribute nor a skill comes out as a spell, so only nodes of these three
// lists may be passed in. Refresh also uses it for the places of referrers.
TElementRef RefOfNode(const TGraphNode& node) {
    const TListId list = node.List == rlAttributes ? liAttributes
                         : node.List == rlSkills   ? liSkills
                                                   : liSpells;
    return {list, node.Index};
}

RuleList RuleListOfRef(TElementRef ref) {
    switch (ref.List) {
        case liAttributes:
            return rlAttributes;
        case liSkills:
            return rlSkills;
        case liSpells:
            return rlSpells;
        // Refresh reads rlGeneral as "no element to show", so a new list kind stays without
        // dependencies until it gets a case here.
        default:
            return rlGeneral;
    }
}

TDependencyPanel::TDependencyPanel(TRuleDocument& document, QWidget* parent)
    : QDockWidget(QStringLiteral("Зависимости"), parent), doc_(document) {
    setObjectName(QStringLiteral("DependencyPanel"));
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(4, 2, 4, 4);
    title_ = new QLabel(body);
    title_->setObjectName(QStringLiteral("lbDependencyTitle"));
    title_->setWordWrap(true);
    cycle_ = new QLabel(body);
    cycle_->setObjectName(QStringLiteral("lbDependencyCycle"));
    cycle_->setWordWrap(true);
    cycle_->setStyleSheet(QStringLiteral("color: #a51d2d; font-weight: bold;"));
    cycle_->hide();
    list_ = new QListWidget(body);
    list_->setObjectName(QStringLiteral("lwDependencies"));
    list_->setUniformItemSizes(true);
    layout->addWidget(title_);
    layout->addWidget(cycle_);
    layout->addWidget(list_, 1);
    setWidget(body);
    // Serves both activation by keyboard and a plain click; an item with no stored place is
    // ignored.
    auto jump = [this](QListWidgetItem* item) {
        const QVariant ref = item ? item->data(kRefRole) : QVariant();
        if (ref.isValid()) emit Jump(ref.value<TElementRef>());
    };
    connect(list_, &QListWidget::itemActivated, this, jump);
    connect(list_, &QListWidget::itemClicked, this, jump);
    // Changes made while the panel is hidden cost nothing here; the visibility handler below
    // catches up with them.
    connect(&doc_, &TRuleDocument::Changed, this, [this] {
        if (isVisible()) Refresh();
    });
    connect(this, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible) Refresh();
    });
}

// The set's address is compared as well as the revision, so a different set object is noticed even
// under an equal revision number. A rebuild destroys the old graph, so a returned reference must
// not be kept across a change of the document.
const TFormulaGraph& TDependencyPanel::Graph() {
    if (!graph_ || graphRevision_ != doc_.Revision() || graphSet_ != &doc_.Set()) {
        graph_ = std::make_unique<TFormulaGraph>(BuildFormulaGraph(doc_.Set()));
        graphRevision_ = doc_.Revision();
        graphSet_ = &doc_.Set();
    }
    return *graph_;
}

void TDependencyPanel::ShowFor(TElementRef target) {
    // Stored even while hidden, so that the panel opens on the latest target.
    target_ = target;
    if (isVisible()) Refresh();
}

void TDependencyPanel::AddHeading(const QString& text) {
    auto* item = new QListWidgetItem(text, list_);
    QFont font = item->font();
    font.setBold(true);
    item->setFont(font);
    // Leaving out the selectable flag keeps a heading from being selected, while the enabled flag
    // keeps it from being greyed out.
    item->setFlags(Qt::ItemIsEnabled);
}

// A line with an invalid ref can be neither selected nor jumped from. A fault is drawn in the red
// of the cycle label: a5, 1d, 2d are the bytes of #a51d2d.
void TDependencyPanel::AddLine(const QString& text, TElementRef ref, bool fault) {
    auto* item = new QListWidgetItem(QStringLiteral("    ") + text, list_);
    if (ref.IsValid()) {
        item->setData(kRefRole, QVariant::fromValue(ref));
        item->setToolTip(QStringLiteral("Щелчок — перейти к элементу"));
    } else {
        item->setFlags(Qt::ItemIsEnabled);
    }
    if (fault) item->setForeground(QColor(0xa5, 0x1d, 0x2d));
}

void TDependencyPanel::Refresh() {
    // The old lines and the cycle warning go first, because the early return below must not leave
    // those of the previous element on show.
    list_->clear();
    cycle_->hide();
    const TRuleSet& set = doc_.Set();
    const RuleList list = RuleListOfRef(target_);
    const TAtom* element = list == rlGeneral ? nullptr : ElementAt(set, list, target_.Index);
    // The code after this block dereferences the element at target_.Index without further checks
    // and relies on this return.
    if (!element) {
        title_->setText(
            QStringLiteral("Зависимости формул показываются для характеристик, "
                           "умений и заклинаний"));
        return;
    }
    title_->setText(QStringLiteral("«%1»").arg(ToQt(element->Name)));

    // The names its formulas use, each once, in the order they first appear.
    std::vector<std::string_view> formulas;
    // The element is fetched again from its typed list because FormulasOf needs the concrete type,
    // not TAtom. At most one of the three conditions holds.
    if (list == rlAttributes) formulas = FormulasOf(*set.Attributes.GetByIndex(target_.Index));
    if (list == rlSkills) formulas = FormulasOf(*set.Skills.GetByIndex(target_.Index));
    if (list == rlSpells) formulas = FormulasOf(*set.Spells.GetByIndex(target_.Index));
    std::vector<std::string_view> names;
    for (std::string_view formula : formulas)
        ForEachFormulaName(formula, [&](std::string_view name) {
            // The linear search keeps the order of first use: formulas naming A, B and then B, C
            // give A, B, C.
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
        });
    AddHeading(names.empty() ? QStringLiteral("Формула не использует имён")
                             : QStringLiteral("Формула использует:"));
    for (std::string_view name : names) {
        const TElementRef ref = TFormulaField::ElementOfName(set, name);
        if (!ref.IsValid()) {
            AddLine(ToQt(name) + QStringLiteral(" — неизвестное имя"), {}, true);
        } else if (ref.List == liGeneral) {
            AddLine(ToQt(name) + QStringLiteral(" — уровень персонажа"), ref);
        } else {
            const TAtom* used = ElementAt(set, RuleListOfRef(ref), ref.Index);
            AddLine(ToQt(name) + QStringLiteral(" — ") + ToQt(used->Name), ref);
        }
    }

    // The formulas that use it: only an attribute or a skill with an Ident can be named.
    if (list != rlSpells) {
        const TRefTarget named = TRefTarget::Of(list, *element);
        if (named.Ident.empty()) {
            AddHeading(QStringLiteral("Нет имени для формул: другие формулы его не используют"));
        } else {
            const std::vector<TReferrer> users =
                FindReferences(set, TRefTarget{list, 0, named.Ident});
            AddHeading(users.empty()
                           ? QStringLiteral("Не используется в формулах")
                           : QStringLiteral("Используется в формулах (%1):").arg(users.size()));
            // A set may name one element in thousands of formulas; the panel lists the first.
            constexpr size_t kListed = 500;
            // With 620 users the heading still says 620, the loop adds 500 lines and the closing
            // line speaks of 120 more.
            for (size_t i = 0; i < users.size() && i < kListed; ++i) {
                const TReferrer& r = users[i];
                AddLine(ToQt(ElementAt(set, r.List, r.Index)->Name) + QStringLiteral(" (") +
                            FieldWord(r.List, r.Path) + QStringLiteral(")"),
                        RefOfNode({r.List, r.Index}));
            }
            if (users.size() > kListed)
                AddLine(QStringLiteral("… и ещё %1").arg(users.size() - kListed), {});
        }
    }

    // The cycle it is part of.
    const TFormulaGraph& graph = Graph();
    const int32_t node = graph.NodeOf(list, target_.Index);
    // A negative node means the element is not in the graph, and it must be ruled out before it
    // serves as an index. A negative CycleOf entry means the node is in no cycle.
    if (node >= 0 && graph.CycleOf[static_cast<size_t>(node)] >= 0) {
        // CycleOf leads from a node to its cycle, and Cycles from there to the member nodes: if
        // CycleOf[7] is 2 and Cycles[2] holds 3 and 7, the warning names the elements of nodes 3
        // and 7.
        const auto& members =
            graph.Cycles[static_cast<size_t>(graph.CycleOf[static_cast<size_t>(node)])];
        QStringList named;
        for (int32_t m : members) {
            const TGraphNode& n = graph.Nodes[static_cast<size_t>(m)];
            named << ToQt(ElementAt(set, n.List, n.Index)->Name);
        }
        // A cycle of one member is an element whose formula names itself, so a list of names would
        // add nothing to the title.
        cycle_->setText(members.size() == 1
                            ? QStringLiteral("Цикл формул: формула использует саму себя")
                            : QStringLiteral("Цикл формул: значения зависят сами от себя — ") +
                                  named.join(QStringLiteral(", ")));
        cycle_->show();
    }
}
