/*
 * Draws the graph of a rule set's formulas and lets the user zoom it, click a node to select its
 * element and save the picture. Rebuild makes the graph from the document, Layout turns its DOT
 * text into SVG through Graphviz, and one renderer draws that SVG as a single scene item. rects_
 * holds a rectangle for each node in the order of shown_.Nodes, and both clicks and the selection
 * frame go through it. Changes made while the window is hidden wait for showEvent, which compares
 * builtRevision_ with the document.
 */
#include "uFormulaGraphWindow.h"

#include <graphviz/cgraph.h>
#include <graphviz/gvc.h>

#include <QFile>
#include <QFileDialog>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSvgItem>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QSaveFile>
#include <QSvgRenderer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "uDependencyPanel.h"
#include "uPanelUtils.h"

// One Graphviz context for the window's life: making one loads the layout plugins.
struct TFormulaGraphWindow::TGraphviz {
    GVC_t* Context = gvContext();
    ~TGraphviz() { gvFreeContext(Context); }
};

TFormulaGraphWindow::TFormulaGraphWindow(TRuleDocument& document, QWidget* parent)
    : QWidget(parent, Qt::Window), doc_(document), gv_(std::make_unique<TGraphviz>()) {
    setObjectName(QStringLiteral("FormulaGraphWindow"));
    setWindowTitle(QStringLiteral("Граф формул"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* bar = new QHBoxLayout;
    auto button = [&](const char* name, const QString& text, const QString& hint, auto slot) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolTip(hint);
        connect(b, &QToolButton::clicked, this, slot);
        bar->addWidget(b);
        return b;
    };
    button("sbGraphZoomIn", QStringLiteral("Крупнее"), QStringLiteral("Крупнее (Ctrl+колесо)"),
           [this] { Zoom(1.25); });
    button("sbGraphZoomOut", QStringLiteral("Мельче"), QStringLiteral("Мельче (Ctrl+колесо)"),
           [this] { Zoom(0.8); });
    button("sbGraphFit", QStringLiteral("По размеру окна"), QStringLiteral("Весь граф в окне"),
           [this] { Fit(); });
    sbSaveSvg_ =
        button("sbGraphSave", QStringLiteral("Сохранить как SVG…"),
               QStringLiteral("Сохранить рисунок графа в файл SVG"), [this] { SaveClick(); });
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("lbGraphStatus"));
    status_->setWordWrap(true);
    bar->addWidget(status_, 1);
    layout->addLayout(bar);
    scene_ = new QGraphicsScene(this);
    view_ = new QGraphicsView(scene_, this);
    view_->setObjectName(QStringLiteral("gvFormulaGraph"));
    view_->setDragMode(QGraphicsView::ScrollHandDrag);
    view_->setRenderHint(QPainter::Antialiasing);
    view_->setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    view_->viewport()->installEventFilter(this);
    layout->addWidget(view_, 1);
    const int em = fontMetrics().height();
    resize(em * 60, em * 40);

    AskFileName = [](QWidget* owner) {
        return QFileDialog::getSaveFileName(owner, QStringLiteral("Сохранить граф формул"),
                                            QStringLiteral("граф формул.svg"),
                                            QStringLiteral("Рисунки SVG (*.svg)"));
    };
    // The picture follows the set, a moment after the last change.
    later_ = new QTimer(this);
    // Each change starts the 300 ms again: five changes 100 ms apart give one rebuild, 300 ms
    // after the last.
    later_->setSingleShot(true);
    later_->setInterval(300);
    connect(later_, &QTimer::timeout, this, [this] {
        if (isVisible() && builtRevision_ != doc_.Revision()) Rebuild();
    });
    connect(&doc_, &TRuleDocument::Changed, this, [this] {
        if (isVisible()) later_->start();
    });
}

// Defined here because the unique_ptr can delete a TGraphviz only where that type is complete.
TFormulaGraphWindow::~TFormulaGraphWindow() = default;

QByteArray TFormulaGraphWindow::Layout(const std::string& dot) {
    Agraph_t* graph = agmemread(dot.c_str());
    if (!graph) return {};
    QByteArray svg;
    if (gvLayout(gv_->Context, graph, "dot") == 0) {
        char* rendered = nullptr;
        unsigned int length = 0;
        if (gvRenderData(gv_->Context, graph, "svg", &rendered, &length) == 0 && rendered)
            svg = QByteArray(rendered, static_cast<qsizetype>(length));
        // The QByteArray holds its own copy, so Graphviz's buffer can go; the layout is then freed
        // while its graph is still open.
        if (rendered) gvFreeRenderData(rendered);
        gvFreeLayout(gv_->Context, graph);
    }
    agclose(graph);
    return svg;
}

void TFormulaGraphWindow::Rebuild() {
    // Recorded before the layout, so a whole graph that cannot be drawn is not laid out again at
    // the next show of an unchanged set.
    builtRevision_ = doc_.Revision();
    const TRuleSet& set = doc_.Set();
    const TFormulaGraph whole = BuildFormulaGraph(set);
    // The whole graph is built even when only a part is shown, because the total and the cycles in
    // the status come from it. Exactly kWholeLimit nodes are still shown whole.
    partial_ = whole.Nodes.size() > kWholeLimit;
    QString status;
    if (partial_) {
        const RuleList list = RuleListOfRef(selected_);
        const int32_t node = list == rlGeneral ? -1 : whole.NodeOf(list, selected_.Index);
        shown_ = GraphAround(whole, node, 2, 300);
        status = QStringLiteral("Граф велик (%1 элементов): ").arg(whole.Nodes.size()) +
                 (node < 0 ? QStringLiteral("выберите характеристику, умение или заклинание, "
                                            "чтобы увидеть его связи")
                           : QStringLiteral("показаны связи выбранного элемента (%1)")
                                 .arg(shown_.Nodes.size()));
    } else {
        shown_ = whole;
        status = QStringLiteral("Элементов: %1, связей: %2")
                     .arg(whole.Nodes.size())
                     .arg(whole.Edges.size());
    }
    if (!whole.Cycles.empty())
        status += QStringLiteral("; циклов формул: %1 (красным)").arg(whole.Cycles.size());
    status_->setText(status);

    // The scene goes first, because its picture draws with renderer_. Clearing deletes the items,
    // so both pointers must be nulled: FrameSelected would otherwise delete the frame a second
    // time.
    scene_->clear();
    picture_ = nullptr;
    frame_ = nullptr;
    rects_.clear();
    delete renderer_;
    renderer_ = nullptr;
    svg_ = shown_.Nodes.empty() ? QByteArray() : Layout(FormulaGraphDot(set, shown_));
    sbSaveSvg_->setEnabled(!svg_.isEmpty());
    if (svg_.isEmpty()) {
        // If a part was to be shown and it has no nodes, neither text applies and the status set
        // above stays.
        if (!shown_.Nodes.empty())
            status_->setText(QStringLiteral("Не удалось разместить граф"));
        else if (!partial_)
            status_->setText(QStringLiteral("Формулы набора правил не используют имён"));
        return;
    }
    // Only the first picture sets the scale; later rebuilds keep the user's zoom. At 144 dpi the
    // scale is 144 / 96 = 1.5.
    if (!zoomed_) {
        // Graphviz draws its texts in points: on a denser screen they grow as the window's do.
        zoomed_ = true;
        const double scale = logicalDpiX() / 96.0;
        view_->resetTransform();
        view_->scale(scale, scale);
    }
    renderer_ = new QSvgRenderer(svg_, this);
    picture_ = new QGraphicsSvgItem;
    picture_->setSharedRenderer(renderer_);
    scene_->addItem(picture_);
    scene_->setSceneRect(picture_->boundingRect());
    // Where each node stands in the picture, for clicks and the frame.
    const QRectF view = renderer_->viewBoxF();
    // Node bounds come in the SVG's own coordinates and are turned into the item's: with a view
    // box 300 wide starting at 0 and a default width of 400, sx is 4/3, so a node at x 30 and 60
    // wide lands at 40 and is 80 wide.
    const QSizeF size = renderer_->defaultSize();
    const double sx = view.width() > 0 ? size.width() / view.width() : 1;
    const double sy = view.height() > 0 ? size.height() / view.height() : 1;
    for (size_t i = 0; i < shown_.Nodes.size(); ++i) {
        const QString id = QStringLiteral("n%1").arg(i);
        QRectF r;
        if (renderer_->elementExists(id)) {
            r = renderer_->transformForElement(id).mapRect(renderer_->boundsOnElement(id));
            r = QRectF((r.x() - view.x()) * sx, (r.y() - view.y()) * sy, r.width() * sx,
                       r.height() * sy);
        }
        // Pushed even when empty, so that rects_[i] stays the place of shown_.Nodes[i]; an empty
        // rectangle is neither hit by a click nor framed.
        rects_.push_back(r);
    }
    FrameSelected();
}

QRectF TFormulaGraphWindow::NodeRect(size_t node) const {
    return node < rects_.size() ? rects_[node] : QRectF();
}

void TFormulaGraphWindow::SetSelected(TElementRef ref) {
    if (ref == selected_) return;
    selected_ = ref;
    // While hidden only the choice is kept, for showEvent to use. A partial graph depends on the
    // selection and is made anew; a whole one only moves its frame.
    if (!isVisible()) return;
    if (partial_)
        Rebuild();
    else
        FrameSelected();
}

void TFormulaGraphWindow::FrameSelected() {
    delete frame_;
    frame_ = nullptr;
    const RuleList list = RuleListOfRef(selected_);
    if (list == rlGeneral) return;
    for (size_t i = 0; i < shown_.Nodes.size(); ++i) {
        if (shown_.Nodes[i] != TGraphNode{list, selected_.Index} || rects_[i].isEmpty()) continue;
        frame_ =
            scene_->addRect(rects_[i].adjusted(-3, -3, 3, 3), QPen(QColor(0x1a, 0x5f, 0xb4), 2.5));
        view_->ensureVisible(frame_);
        return;
    }
}

// The two factors in use undo each other: a step in and a step out give 1.25 * 0.8 = 1.
void TFormulaGraphWindow::Zoom(double factor) {
    zoomed_ = true;
    view_->scale(factor, factor);
}

void TFormulaGraphWindow::Fit() {
    if (picture_) view_->fitInView(picture_, Qt::KeepAspectRatio);
}

// QSaveFile writes to a temporary file and puts it in place only in commit, which also fails after
// a failed write, so an older file survives an error.
bool TFormulaGraphWindow::SaveSvg(const QString& fileName) {
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(svg_);
    return file.commit();
}

void TFormulaGraphWindow::SaveClick() {
    const QString name = AskFileName ? AskFileName(this) : QString();
    if (name.isEmpty()) return;
    if (!SaveSvg(name)) status_->setText(QStringLiteral("Не удалось записать файл %1").arg(name));
}

void TFormulaGraphWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A partial graph is rebuilt even at the same revision, since the selection may have changed
    // while the window was hidden.
    if (builtRevision_ != doc_.Revision() || partial_)
        Rebuild();
    else
        FrameSelected();
}

bool TFormulaGraphWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched != view_->viewport()) return false;
    if (event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        if (!(wheel->modifiers() & Qt::ControlModifier)) return false;
        Zoom(wheel->angleDelta().y() > 0 ? 1.25 : 0.8);
        return true;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) return false;
        const QPointF at = view_->mapToScene(mouse->position().toPoint());
        for (size_t i = 0; i < rects_.size(); ++i) {
            if (!rects_[i].contains(at)) continue;
            const TElementRef ref = RefOfNode(shown_.Nodes[i]);
            // Set before the signal: if Select is answered by SetSelected with the same element,
            // that call returns at once and a partial graph is not rebuilt around the node just
            // clicked.
            selected_ = ref;
            FrameSelected();
            emit Select(ref);
            // Taking the press keeps the view from starting a hand drag on a node; a press
            // elsewhere goes on to the view and drags.
            return true;
        }
    }
    return false;
}
