#include "uValidateForm.h"

#include <QAbstractListModel>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QListView>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "uData.h"
#include "uDesktop.h"
#include "uElidedTips.h"
#include "uMainForm.h"
#include "uQtUtils.h"
#include "uRuleDocument.h"
#include "uValidation.h"
#include "uWindowPlace.h"

namespace {

// Item roles of a message line's anchor.
constexpr int kCheckRole = Qt::UserRole;
constexpr int kKindRole = Qt::UserRole + 1;
constexpr int kNodeRole = Qt::UserRole + 2;
constexpr int kSubNodeRole = Qt::UserRole + 3;

}  // namespace

// The lines of a message list for the view: a line's text is made when the view asks for it,
// which it does for the lines it draws.
class TMessageModel : public QAbstractListModel {
  public:
    using QAbstractListModel::QAbstractListModel;

    const TMessageList& Messages() const { return messages_; }
    void Reset(TMessageList messages) {
        beginResetModel();
        messages_ = std::move(messages);
        endResetModel();
    }

    int rowCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : messages_.Count();
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= messages_.Count()) return {};
        const int32_t row = index.row();
        switch (role) {
            case Qt::DisplayRole:
                return ToQt(messages_.Text(row));
            case kCheckRole:
                return messages_.Anchor(row).Check;
            case kKindRole:
                return messages_.Anchor(row).Kind;
            case kNodeRole:
                return messages_.Anchor(row).Node;
            case kSubNodeRole:
                return messages_.Anchor(row).SubNode;
            default:
                return {};
        }
    }

  private:
    TMessageList messages_;
};

TValidateForm::TValidateForm(TRuleEditForm* mainForm)
    : QWidget(mainForm, Qt::Window), mainForm_(mainForm) {
    setObjectName(QStringLiteral("ValidateForm"));
    setWindowTitle(QStringLiteral("Проверка набора правил"));
    setAttribute(Qt::WA_QuitOnClose, false);
    QPalette navy = palette();
    navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
    navy.setColor(QPalette::ButtonText, QColor(0, 0, 128));
    setPalette(navy);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    outer->addWidget(panel);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(1);

    ceErrList = new QListView(panel);
    ceErrList->setObjectName(QStringLiteral("ceErrList"));
    messages_ = new TMessageModel(this);
    ceErrList->setModel(messages_);
    ceErrList->setUniformItemSizes(true);
    ceErrList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ceErrList->setSelectionMode(QAbstractItemView::SingleSelection);
    QPalette listPalette = ceErrList->palette();
    listPalette.setColor(QPalette::Base, listPalette.color(QPalette::Button));
    listPalette.setColor(QPalette::Text, QColor(128, 0, 0));
    ceErrList->setPalette(listPalette);
    layout->addWidget(ceErrList, 1);
    connect(ceErrList, &QListView::doubleClicked, this, &TValidateForm::ceErrListDblClick);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(0);
    auto button = [&](const char* name, const QString& text, const char* icon, int width,
                      void (TValidateForm::*slot)()) {
        auto* b = new QToolButton(panel);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setIcon(QIcon(QStringLiteral(":/icons/%1.png").arg(QString::fromLatin1(icon))));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setAutoRaise(true);
        // The designed widths are the least; a larger font widens the buttons instead of
        // cutting their texts.
        b->setMinimumWidth(std::max(width, b->sizeHint().width()));
        b->setFixedHeight(22);
        connect(b, &QToolButton::clicked, this, slot);
        buttons->addWidget(b);
    };
    button("SpeedButton1", QStringLiteral("Проверить"), "validate", 100,
           &TValidateForm::SpeedButton1Click);
    button("SpeedButton3", QStringLiteral("Перейти к ошибке"), "goto", 132,
           &TValidateForm::SpeedButton3Click);
    button("SpeedButton2", QStringLiteral("Закрыть"), "close", 100,
           &TValidateForm::SpeedButton2Click);
    buttons->itemAt(2)->widget()->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addLayout(buttons);
    // Room for ten messages at first, by the font; the user can make it larger or smaller.
    const int line = ceErrList->fontMetrics().height() + 2;
    resize(608, std::max(197, 10 * line + 2 * ceErrList->frameWidth() + 22 +
                                  layout->contentsMargins().top() +
                                  layout->contentsMargins().bottom() + 2 * layout->spacing()));

    CloseOnEscape(this);
    // A message longer than the window is wide shows whole in a tip.
    TElidedTips::WatchAll(this);
    // Enter on a message jumps to it, as a double click does.
    for (QKeyCombination key : {QKeyCombination(Qt::Key_Return), QKeyCombination(Qt::Key_Enter)}) {
        auto* enter = new QShortcut(QKeySequence(key), ceErrList);
        enter->setContext(Qt::WidgetShortcut);
        connect(enter, &QShortcut::activated, this, &TValidateForm::ceErrListDblClick);
    }
    // Beside the main window the first time, then where the user last put it.
    new TWindowPlace(this, mainForm, QStringLiteral("ValidateWindow"));
}

void TValidateForm::RunValidation() {
    messages_->Reset(TMessageList());  // the old lines go before the new ones are made
    // The set as it is stored: what the open panel holds and has not stored yet is not seen. The
    // references the check clears are one step of the history, as from the tool bar.
    TMessageList messages;
    mainForm_->Document().Validate(&messages, mainForm_);
    ShowMessages(std::move(messages));
}

void TValidateForm::ShowMessages(TMessageList messages) {
    messages_->Reset(std::move(messages));
}

int TValidateForm::LineCount() const {
    return messages_->rowCount(QModelIndex());
}

QString TValidateForm::LineText(int row) const {
    return messages_->index(row, 0).data().toString();
}

void TValidateForm::SpeedButton1Click() {
    RunValidation();
}

void TValidateForm::SpeedButton2Click() {
    close();
}

void TValidateForm::SpeedButton3Click() {
    ceErrListDblClick();
}

void TValidateForm::ceErrListDblClick() {
    const QModelIndexList selected = ceErrList->selectionModel()->selectedIndexes();
    const QModelIndex line = selected.isEmpty() ? messages_->index(0, 0) : selected.first();
    if (!line.isValid()) return;
    int32_t kind = line.data(kKindRole).toInt();
    int32_t node = line.data(kNodeRole).toInt();
    int32_t subNode = line.data(kSubNodeRole).toInt();

    QModelIndex found = mainForm_->ChildWithValue(QModelIndex(), kind);
    if (!found.isValid()) return;
    if (node != 0) {
        found = mainForm_->ChildWithValue(found, node);
        if (!found.isValid()) return;
        if (subNode != 0) {
            found = mainForm_->ChildWithValue(found, subNode);
            if (!found.isValid()) return;
        }
    }
    mainForm_->SelectNode(found);
}

void TValidateForm::closeEvent(QCloseEvent* event) {
    messages_->Reset(TMessageList());  // the lines, their anchors and their memory go
    event->accept();
}
