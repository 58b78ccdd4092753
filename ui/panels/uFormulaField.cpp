/*
 * Judges a formula at each change of its text and shows the result around the edit. Judge keeps
 * the Windows-1251 text and its report together; Paint, the message line and NameAt then read that
 * pair, whose positions match the edit's because a character takes one byte. Completion runs
 * beside this: OfferNames fills the popup from the letters before the cursor, and TakeName puts
 * the chosen name in their place, which leads back to Judge. The event filter serves both the edit
 * and the popup and turns keys, Ctrl+click and tooltip requests into these calls.
 */
#include "uFormulaField.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QCoreApplication>
#include <QHelpEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QTextCharFormat>
#include <QToolTip>
#include <array>
#include <memory>

#include "uPanelUtils.h"
#include "uReferences.h"
#include "uRuleDocument.h"

namespace {

// How many names completion offers at most.
constexpr size_t kOffered = 200;
// Holds the bare name of a completion row, since the row's visible text also names the owner.
constexpr int kNameRole = Qt::UserRole + 1;

// The names of the current set, indexed anew only when a change may have touched the lists they
// come from (the attributes, the skills, the general data with the level's name): judging a
// keystroke then looks each name up in constant time however large the set is, and a step on a
// spell or an item costs no new index.
const TFormulaNames& CurrentNames(const TRuleDocument& doc) {
    // One index serves all formula fields. The set's address is part of the key because another
    // document's set could show the same three revisions.
    static std::unique_ptr<TFormulaNames> names;
    static std::array<quint64, 3> revisions{};
    static const TRuleSet* set = nullptr;
    const std::array<quint64, 3> now{doc.ListRevision(rlAttributes), doc.ListRevision(rlSkills),
                                     doc.ListRevision(rlGeneral)};
    if (!names || revisions != now || set != &doc.Set()) {
        names = std::make_unique<TFormulaNames>(doc.Set());
        revisions = now;
        set = &doc.Set();
    }
    return *names;
}

QColor KindColour(TTokenKind kind) {
    switch (kind) {
        case TTokenKind::KnownName:
            return QColor(0x1a, 0x5f, 0xb4);
        case TTokenKind::UnknownName:
            return QColor(0xc0, 0x1c, 0x28);
        case TTokenKind::Number:
            return QColor(0x1c, 0x7c, 0x3c);
        case TTokenKind::Operator:
            return QColor(0x91, 0x41, 0xac);
        case TTokenKind::Bracket:
            return QColor(0x98, 0x6a, 0x44);
        case TTokenKind::Other:
            // Other shares the red of an unknown name through the return after the switch.
            break;
    }
    return QColor(0xc0, 0x1c, 0x28);
}

QString KindWord(RuleList list) {
    // Whatever is not rlAttributes reads as a skill, so callers must not pass the general data
    // here.
    return list == rlAttributes ? QStringLiteral("характеристика") : QStringLiteral("умение");
}

bool IsNameStart(const QString& text, int at) {
    if (at == 0) return true;
    // Letters right after a digit or a dot do not begin a name: in "2st" the run at 1 is refused,
    // in "2*st" the run at 2 is accepted.
    const QChar before = text.at(at - 1);
    return before != QLatin1Char('.') &&
           !(before >= QLatin1Char('0') && before <= QLatin1Char('9'));
}

bool IsLetterChar(QChar c) {
    // A character is judged by its single Windows-1251 byte with the letter test of refs_detail,
    // so the name boundaries found here follow that test and not Qt's idea of a letter.
    const std::string byte = FromQt(QString(c));
    return byte.size() == 1 && refs_detail::IsLetter(byte[0]);
}

}  // namespace

// The edit needs its object name and its parent widget before this runs: the names of the field,
// the line and the popup are derived from the first, and the line becomes a child of the second.
// The final Judge colours a text that is already there.
TFormulaField::TFormulaField(const TRuleDocument& document, QLineEdit* edit, bool blankIsFault)
    : QObject(edit), doc_(document), edit_(edit), blankIsFault_(blankIsFault) {
    setObjectName(edit->objectName() + QStringLiteral("Field"));
    line_ = new QLabel(edit->parentWidget());
    line_->setObjectName(edit->objectName() + QStringLiteral("Line"));
    line_->setWordWrap(true);
    line_->setTextFormat(Qt::PlainText);
    line_->hide();

    names_ = new QStandardItemModel(this);
    completer_ = new QCompleter(names_, this);
    completer_->setWidget(edit_);
    // OfferNames puts only matching names into the model, so the completer must not filter again;
    // it would compare against row texts that also hold the owner.
    completer_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    completer_->setCaseSensitivity(Qt::CaseSensitive);
    completer_->setMaxVisibleItems(12);
    completer_->popup()->setObjectName(edit->objectName() + QStringLiteral("Names"));
    // Ahead of the completer's own filter, so that Enter and Tab take the name chosen (Tab would
    // otherwise move on to the next field first).
    completer_->popup()->installEventFilter(this);
    connect(completer_, QOverload<const QModelIndex&>::of(&QCompleter::activated), this,
            &TFormulaField::TakeName);

    edit_->installEventFilter(this);
    edit_->setToolTip(QString());
    connect(edit_, &QLineEdit::textChanged, this, &TFormulaField::Judge);
    // textEdited reports changes by the user and not those of setText, so showing another element
    // opens no popup. QLineEdit::insert does emit it, hence the check of taking_ while TakeName
    // works.
    connect(edit_, &QLineEdit::textEdited, this, [this] {
        if (!taking_) OfferNames(false);
    });
    // A name added, renamed or taken away elsewhere changes what the formula uses.
    connect(&doc_, &TRuleDocument::Changed, this, [this] {
        if (edit_->isVisible()) Judge();
    });
    Judge();
}

void TFormulaField::Judge() {
    // The text and its report are replaced together before Paint runs, because the report's
    // positions are only meaningful for this very text.
    judged_ = FromQt(edit_->text());
    report_ = ExplainFormula(CurrentNames(doc_), judged_, blankIsFault_);
    Paint();
    const QString message = ToQt(report_.Message);
    line_->setText(message);
    line_->setStyleSheet(report_.Fault ? QStringLiteral("color: #a51d2d;")
                                       : QStringLiteral("color: palette(mid);"));
    // isVisibleTo asks whether the edit would show once its parent does, so a line judged while
    // the whole panel is still hidden appears along with it.
    line_->setVisible(!message.isEmpty() && edit_->isVisibleTo(edit_->parentWidget()));
}

// Lays the formats over each other per character: token colours first, then the fault underline,
// then grey for the part cut off. QLineEdit has no formatting of its own, so the result goes to it
// as an input method event with an empty composed text, which changes the look and not the
// content.
void TFormulaField::Paint() {
    const QString text = edit_->text();
    QList<QInputMethodEvent::Attribute> attributes;
    // A text the code page could not hold has other positions: it is left plain.
    if (static_cast<size_t>(text.size()) == judged_.size()) {
        std::vector<QTextCharFormat> formats(static_cast<size_t>(text.size()));
        for (const TFormulaToken& t : report_.Tokens) {
            for (uint32_t i = t.Start; i < t.Start + t.Length; ++i) {
                formats[i].setForeground(KindColour(t.Kind));
                if (t.Kind == TTokenKind::KnownName) formats[i].setFontWeight(QFont::DemiBold);
                if (t.Kind == TTokenKind::Bracket) formats[i].setFontWeight(QFont::Bold);
            }
        }
        // A negative FaultAt means no fault to underline; otherwise the wave runs from there to
        // the end of the text.
        if (report_.FaultAt >= 0) {
            for (size_t i = static_cast<size_t>(report_.FaultAt); i < formats.size(); ++i) {
                formats[i].setUnderlineStyle(QTextCharFormat::WaveUnderline);
                formats[i].setUnderlineColor(QColor(0xe0, 0x1b, 0x24));
            }
        }
        // Characters from FormulaMaxLength on lose their token colour to grey but keep weight and
        // underline.
        if (report_.Cut)
            for (size_t i = FormulaMaxLength; i < formats.size(); ++i)
                formats[i].setForeground(QColor(0x9a, 0x9a, 0x9a));
        // Runs of one format become one attribute; the positions count from the cursor.
        const int cursor = edit_->cursorPosition();
        // The step with i equal to the size closes the last run, and an empty text never enters
        // the loop. Three runs starting at 0, 2 and 3 with the cursor at 4 are sent as -4, -2 and
        // -1.
        size_t start = 0;
        for (size_t i = 1; i <= formats.size(); ++i) {
            if (i < formats.size() && formats[i] == formats[start]) continue;
            // Characters no layer touched, such as blanks between tokens, need no attribute.
            if (formats[start].propertyCount() > 0)
                attributes << QInputMethodEvent::Attribute(
                    QInputMethodEvent::TextFormat, static_cast<int>(start) - cursor,
                    static_cast<int>(i - start), formats[start]);
            start = i;
        }
    }
    // The event is sent even without attributes, because that is what clears the colours of the
    // previous text.
    QInputMethodEvent event(QString(), attributes);
    QCoreApplication::sendEvent(edit_, &event);
}

std::pair<int, int> TFormulaField::WordAtCursor() const {
    const QString text = edit_->text();
    const int cursor = edit_->cursorPosition();
    // Walks left over letters only. In "2*st" with the cursor at 4 the result is {2, 4}; after an
    // operator both numbers equal the cursor, meaning an empty word; after a digit or a dot the
    // start is -1.
    int start = cursor;
    while (start > 0 && IsLetterChar(text.at(start - 1)))
        --start;
    if (!IsNameStart(text, start)) return {-1, cursor};
    return {start, cursor};
}

void TFormulaField::OfferNames(bool forced) {
    const auto [start, cursor] = WordAtCursor();
    // An empty word offers names only when forced by Ctrl+Space; otherwise the popup would open
    // after each operator typed.
    if (start < 0 || (start == cursor && !forced) || edit_->isReadOnly() || !edit_->isEnabled()) {
        completer_->popup()->hide();
        return;
    }
    const QString prefix = edit_->text().mid(start, cursor - start);
    const TRuleSet& set = doc_.Set();
    names_->clear();
    for (const TNameChoice& choice : NamesStartingWith(set, FromQt(prefix), kOffered)) {
        const QString name = ToQt(choice.Name);
        QString owner;
        // The level name belongs to no list element, so ElementAt is not asked and a fixed text
        // stands for the owner.
        if (choice.List == rlGeneral) {
            owner = QStringLiteral("уровень персонажа");
        } else {
            const TAtom* element = ElementAt(set, choice.List, choice.Index);
            owner = ToQt(element->Name) + QStringLiteral(", ") +
                    KindWord(choice.List == rlAttributes ? rlAttributes : rlSkills);
        }
        auto* item = new QStandardItem(name + QStringLiteral("  —  ") + owner);
        item->setData(name, kNameRole);
        names_->appendRow(item);
    }
    if (names_->rowCount() == 0) {
        completer_->popup()->hide();
        return;
    }
    // The rectangle of the text cursor places the popup at the word being typed; its width is
    // replaced by that of the widest row plus the scroll bar, so that the owners can be read.
    QRect place = edit_->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    place.setWidth(completer_->popup()->sizeHintForColumn(0) +
                   completer_->popup()->verticalScrollBar()->sizeHint().width());
    completer_->complete(place);
    // The first row is made current so that Enter or Tab takes it at once; the event filter
    // ignores these keys while no row is current.
    completer_->popup()->setCurrentIndex(names_->index(0, 0));
}

void TFormulaField::TakeName(const QModelIndex& index) {
    if (!index.isValid()) return;
    const QString name = index.data(kNameRole).toString();
    const QString text = edit_->text();
    // The position is worked out again from the present cursor. Letters behind the cursor are
    // replaced too: with the cursor at 2 in "str+1", the whole "str" gives way to the name. Where
    // no name can begin, the replaced range starts at the cursor.
    auto [start, cursor] = WordAtCursor();
    if (start < 0) start = cursor;
    int end = cursor;
    while (end < text.size() && IsLetterChar(text.at(end)))
        ++end;
    taking_ = true;
    // Inserting over a selection keeps the undo history and passes the validator; setText would
    // drop that history.
    edit_->setSelection(start, end - start);
    edit_->insert(name);
    taking_ = false;
    completer_->popup()->hide();
}

std::string TFormulaField::NameAt(const QPoint& pos) const {
    const int at = edit_->cursorPositionAt(pos);
    for (const TFormulaToken& t : report_.Tokens) {
        if (t.Kind != TTokenKind::KnownName && t.Kind != TTokenKind::UnknownName) continue;
        // The range is half open: a token with Start 2 and Length 3 answers for positions 2 to 4,
        // so two adjoining tokens never claim the same position.
        if (static_cast<uint32_t>(at) >= t.Start && static_cast<uint32_t>(at) < t.Start + t.Length)
            return judged_.substr(t.Start, t.Length);
    }
    return {};
}

TElementRef TFormulaField::ElementOfName(const TRuleSet& set, std::string_view name) {
    // Without this check an empty name would match the first element whose Ident is empty.
    if (name.empty()) return {};
    for (int32_t i = 0; i < set.Attributes.Count(); ++i)
        if (set.Attributes.GetByIndex(i)->Ident == name) return {rlAttributes, i};
    for (int32_t i = 0; i < set.Skills.Count(); ++i)
        if (set.Skills.GetByIndex(i)->Ident == name) return {rlSkills, i};
    if (name == set.LevelName) return {rlGeneral, 0};
    return {};
}

QString TFormulaField::NameTip(const TRuleSet& set, std::string_view name) {
    const QString shown = QStringLiteral("«") + ToQt(name) + QStringLiteral("»");
    const TElementRef ref = ElementOfName(set, name);
    if (!ref.IsValid())
        return QStringLiteral(
                   "Неизвестное имя %1: его нет ни у одной "
                   "характеристики или умения")
            .arg(shown);
    if (ref.List == rlGeneral)
        return QStringLiteral("%1 — уровень персонажа (общие данные)\nCtrl+щелчок — перейти")
            .arg(shown);
    const RuleList list = ref.List == rlAttributes ? rlAttributes : rlSkills;
    const TAtom* element = ElementAt(set, list, ref.Index);
    // These views point into the set's own strings and hold only while the set is unchanged.
    const std::string_view formula =
        list == rlAttributes ? std::string_view(set.Attributes.GetByIndex(ref.Index)->Formula)
                             : std::string_view(set.Skills.GetByIndex(ref.Index)->Formula);
    // The form of arg with several texts replaces all places in one pass, so a "%2" inside an
    // element's name is left as it is.
    QString tip =
        QStringLiteral("%1 — %2 (%3)").arg(shown, ToQt(element->Name), KindWord(ref.List));
    tip += QStringLiteral("\nФормула: ") +
           (IsBlank(formula) ? QStringLiteral("(не задана)") : ToQt(formula));
    // Only the formulas: a target without a code is named by no code field.
    const std::vector<TReferrer> users = FindReferences(set, TRefTarget{list, 0, name});
    if (users.empty()) {
        tip += QStringLiteral("\nНе используется в других формулах");
    } else {
        // The count names all users but only the first five are listed: seven users give "(7)",
        // five names and an ellipsis.
        constexpr size_t kNamed = 5;
        QStringList named;
        for (size_t i = 0; i < users.size() && i < kNamed; ++i)
            named << ToQt(ElementAt(set, users[i].List, users[i].Index)->Name);
        tip += QStringLiteral("\nИспользуется в формулах (%1): ").arg(users.size()) +
               named.join(QStringLiteral(", "));
        if (users.size() > kNamed) tip += QStringLiteral(", …");
    }
    tip += QStringLiteral("\nCtrl+щелчок — перейти к элементу");
    return tip;
}

// Returning true keeps an event from its receiver, false lets it go on. That is why a handled
// Ctrl+Space types no blank and a Tab that took a name does not move the focus.
bool TFormulaField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == completer_->popup()) {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool take = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
                              key->key() == Qt::Key_Tab;
            if (take && completer_->popup()->currentIndex().isValid()) {
                TakeName(completer_->popup()->currentIndex());
                return true;
            }
        }
        return false;
    }
    if (watched != edit_) return false;
    switch (event->type()) {
        case QEvent::KeyPress: {
            const auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Space && (key->modifiers() & Qt::ControlModifier)) {
                OfferNames(true);
                return true;
            }
            break;
        }
        case QEvent::MouseButtonPress: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton || !(mouse->modifiers() & Qt::ControlModifier))
                break;
            // The name comes from the last judgement but its element is looked up in the present
            // set. Without an element the click goes on to the edit as an ordinary one.
            const std::string name = NameAt(mouse->position().toPoint());
            const TElementRef ref = ElementOfName(doc_.Set(), name);
            if (!ref.IsValid()) break;
            emit Follow(ref);
            return true;
        }
        case QEvent::ToolTip: {
            const auto* help = static_cast<QHelpEvent*>(event);
            const std::string name = NameAt(help->pos());
            // A tip left from a neighbouring name is hidden, and the edit's own handling is
            // skipped in both cases.
            if (name.empty()) {
                QToolTip::hideText();
                return true;
            }
            QToolTip::showText(help->globalPos(), NameTip(doc_.Set(), name), edit_);
            return true;
        }
        case QEvent::Show:
        case QEvent::Hide:
            // The line is a sibling of the edit, not its child, so it has to be shown and hidden
            // along with it here.
            line_->setVisible(event->type() == QEvent::Show && !line_->text().isEmpty());
            break;
        default:
            break;
    }
    return false;
}
