/*
 * Puts up message boxes and file dialogs with Qt widgets and turns their outcome into plain
 * answers. The box methods hand their text, buttons and default to one shared function; the file
 * methods build a dialog, give it Russian labels and a wider file list, run it and return the
 * first chosen path, or an empty text when it was cancelled. Each dialog lives on the stack of its
 * call, which returns only once the user has closed it, so nothing is kept between calls.
 */
#include "uDialogs.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QMessageBox>
#include <QTreeView>

namespace {

const QString kOpenFilter = QStringLiteral("Наборы правил ЯРТ (*.rules);;Все файлы (*)");
const QString kSaveFilter = QStringLiteral("Наборы правил ЯРТ (*.rules)");
const QString kBookFilter = QStringLiteral("Книга правил (*.html)");

QMessageBox::StandardButton Run(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                const QString& text, QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton defaultButton) {
    // A path is never broken across lines: no break after its slashes and hyphens.
    QString shown = text;
    // U+2060 takes no width and forbids a line break where it stands: "/home/a-b" gains three of
    // them and stays in one piece. They go into a copy, so the caller's text is unchanged.
    shown.replace(QLatin1Char('/'), QStringLiteral("/\u2060"));
    shown.replace(QLatin1Char('-'), QStringLiteral("-\u2060"));
    QMessageBox box(icon, caption, shown, buttons, parent);
    box.setDefaultButton(defaultButton);
    // The buttons speak Russian whether or not the toolkit's translations are installed.
    const std::pair<QMessageBox::StandardButton, QString> names[] = {
        {QMessageBox::Yes, QStringLiteral("Да")},
        {QMessageBox::No, QStringLiteral("Нет")},
        {QMessageBox::Cancel, QStringLiteral("Отмена")},
        {QMessageBox::Ok, QStringLiteral("OK")},
    };
    // button() gives null for a button this box was not asked to have, so one table serves every
    // combination of buttons.
    for (const auto& [button, name] : names)
        if (QAbstractButton* b = box.button(button)) b->setText(name);
    // Escape or closing the box counts as Cancel where there is such a button, as No in a box of
    // Yes and No, and as the single button where there is only one.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

// The file list of the toolkit's dialog in the program's locale: sizes and dates as the
// program's (Russian) locale writes them, a folder's type in Russian; the toolkit's own list
// follows the system's locale instead.
QString SizeText(const QLocale& locale, qint64 bytes) {
    if (bytes < 1024) return locale.toString(bytes) + QStringLiteral(" байт");
    const QString units[] = {QStringLiteral("КБ"), QStringLiteral("МБ"), QStringLiteral("ГБ"),
                             QStringLiteral("ТБ")};
    double value = double(bytes) / 1024;
    int unit = 0;
    // The bound of 3 keeps unit inside the four names, so larger values stay in ТБ. For 5242880
    // bytes value starts at 5120, is divided once to 5, and unit 1 names it МБ.
    for (; value >= 1024 && unit < 3; ++unit)
        value /= 1024;
    // One decimal below 10 and none from there on: 1536 bytes show 1.5 and 10240 bytes show 10,
    // both in КБ, with the decimal sign of the locale.
    return locale.toString(value, 'f', value < 10 ? 1 : 0) + QLatin1Char(' ') + units[unit];
}

// Passes rows and columns through unchanged and replaces only the displayed text of the size, type
// and date columns; names, icons and other roles come from the source model.
class TRussianFileList : public QIdentityProxyModel {
  public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || index.column() == 0)
            return QIdentityProxyModel::data(index, role);
        // The index belongs to the proxy, while the file system model accepts only its own, hence
        // the mapping.
        const QFileInfo info = files->fileInfo(mapToSource(index));
        const QLocale locale;
        switch (index.column()) {
            case 1:
                return info.isDir() ? QString() : SizeText(locale, info.size());
            case 2:
                if (info.isDir()) return QStringLiteral("Папка");
                break;
            case 3:
                return locale.toString(info.lastModified(), QLocale::ShortFormat);
            default:
                break;
        }
        return QIdentityProxyModel::data(index, role);
    }
};

// The toolkit's file dialog opens small, its columns cut: it is given room for a long name, the
// size, the type and the date, by the font.
void ReadableSize(QFileDialog& dialog) {
    dialog.setProxyModel(new TRussianFileList(&dialog));
    const int c = dialog.fontMetrics().averageCharWidth();
    // expandedTo takes the larger width and the larger height, so the dialog is never asked to be
    // smaller than its own hint. The columns below use 50 + 14 + 18 + 20 = 102 of the 150
    // character widths, leaving the rest to the side bar and margins.
    dialog.resize(QSize(c * 150, dialog.fontMetrics().height() * 30).expandedTo(dialog.sizeHint()));
    if (auto* view = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        const int widths[] = {c * 50, c * 14, c * 18, c * 20};
        for (int column = 0; column < 4; ++column)
            view->header()->resizeSection(column, widths[column]);
    }
}

// The Accept label is left to the callers, as it reads differently for opening and saving.
void RussianLabels(QFileDialog& dialog) {
    ReadableSize(dialog);
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("Папка:"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("Имя файла:"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("Тип файлов:"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Отмена"));
}

// The save dialog for one kind of file; it asks before overwriting an existing file.
QString SaveDialog(QWidget* parent, const QString& title, const QString& preset,
                   const QString& filter, const QString& suffix) {
    QFileDialog dialog(parent, title);
    RussianLabels(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(filter);
    // Completes a name typed without a suffix: with "rules" here, "sword" becomes "sword.rules".
    dialog.setDefaultSuffix(suffix);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Сохранить"));
    dialog.selectFile(preset);  // the overwrite question is on by default
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

}  // namespace

// Only a Yes or a No is passed on as such; any other way out of the box becomes Cancel, so closing
// it never counts as consent or as giving up the changes.
TDialogs::Answer TStdDialogs::Confirm(QWidget* parent, const QString& text) {
    switch (Run(parent, QMessageBox::Question, QStringLiteral("Подтверждение"), text,
                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes)) {
        case QMessageBox::Yes:
            return Yes;
        case QMessageBox::No:
            return No;
        default:
            return Cancel;
    }
}

// No is the default, so pressing Enter at once does not agree to what the box warns about.
bool TStdDialogs::AskWarning(QWidget* parent, const QString& text) {
    return Run(parent, QMessageBox::Warning, QStringLiteral("Предупреждение"), text,
               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

bool TStdDialogs::Ask(QWidget* parent, const QString& text) {
    return Run(parent, QMessageBox::Question, QStringLiteral("Подтверждение"), text,
               QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) == QMessageBox::Yes;
}

void TStdDialogs::Error(QWidget* parent, const QString& text) {
    Run(parent, QMessageBox::Critical, QStringLiteral("Ошибка"), text, QMessageBox::Cancel,
        QMessageBox::Cancel);
}

void TStdDialogs::Warning(QWidget* parent, const QString& text) {
    Run(parent, QMessageBox::Warning, QStringLiteral("Предупреждение"), text, QMessageBox::Ok,
        QMessageBox::Ok);
}

QString TStdDialogs::OpenFileName(QWidget* parent) {
    QFileDialog dialog(parent, QStringLiteral("Открыть"));
    RussianLabels(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(kOpenFilter);
    dialog.setDefaultSuffix(QStringLiteral("rules"));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Открыть"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

QString TStdDialogs::SaveFileName(QWidget* parent, const QString& title, const QString& preset) {
    return SaveDialog(parent, title, preset, kSaveFilter, QStringLiteral("rules"));
}

QString TStdDialogs::SaveBookName(QWidget* parent, const QString& preset) {
    return SaveDialog(parent, QStringLiteral("Сохранить как книгу правил"), preset, kBookFilter,
                      QStringLiteral("html"));
}
