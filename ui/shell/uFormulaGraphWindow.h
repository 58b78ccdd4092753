// The window "Граф формул": the whole graph of what formulas depend on (attributes, skills and
// spells as nodes, an arrow from a formula to each name it uses), laid out by Graphviz and shown
// as its SVG picture, with zoom, a click on a node selecting the element, the selected element
// framed, cycles red, and the picture saved as SVG. A graph too large to read whole shows the
// part around the selected element.
#pragma once

#include <QByteArray>
#include <QRectF>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "uFormulaGraph.h"
#include "uRuleDocument.h"

class QGraphicsRectItem;
class QGraphicsScene;
class QGraphicsSvgItem;
class QGraphicsView;
class QLabel;
class QSvgRenderer;
class QTimer;
class QToolButton;

class TFormulaGraphWindow : public QWidget {
    Q_OBJECT
  public:
    TFormulaGraphWindow(TRuleDocument& document, QWidget* parent = nullptr);
    ~TFormulaGraphWindow() override;

    // Lays the graph of the set out anew and shows it.
    void Rebuild();
    // The element selected in the editor: framed in the picture, and the centre of the part
    // shown of a large graph.
    void SetSelected(TElementRef ref);
    // Writes the picture as an SVG file; false when it cannot be written.
    bool SaveSvg(const QString& fileName);

    // Graphs with more nodes than this are shown around the selected element.
    static constexpr size_t kWholeLimit = 1500;

    const QByteArray& Svg() const { return svg_; }
    const TFormulaGraph& Shown() const { return shown_; }
    // The place of a node of the picture, in the view's scene.
    QRectF NodeRect(size_t node) const;
    QGraphicsView* View() const { return view_; }
    QLabel* Status() const { return status_; }
    // Asks where to save the picture; an empty text when the user cancels. Tests answer it.
    std::function<QString(QWidget*)> AskFileName;

  signals:
    void Select(TElementRef ref);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void Zoom(double factor);
    void Fit();
    void SaveClick();
    void FrameSelected();
    // Graphviz's layout of a DOT text as SVG; empty when it fails.
    QByteArray Layout(const std::string& dot);

    TRuleDocument& doc_;
    struct TGraphviz;
    std::unique_ptr<TGraphviz> gv_;
    QGraphicsScene* scene_;
    QGraphicsView* view_;
    QLabel* status_;
    QToolButton* sbSaveSvg_;
    QSvgRenderer* renderer_ = nullptr;
    QGraphicsSvgItem* picture_ = nullptr;
    QGraphicsRectItem* frame_ = nullptr;
    QTimer* later_;
    QByteArray svg_;
    TFormulaGraph shown_;
    std::vector<QRectF> rects_;
    TElementRef selected_;
    quint64 builtRevision_ = ~quint64{0};
    bool partial_ = false;  // only the part around the selected element is shown
    bool zoomed_ = false;   // the first picture set the zoom (the user's is kept from then on)
};
