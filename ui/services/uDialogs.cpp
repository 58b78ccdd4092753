#include "uDialogs.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QMessageBox>

namespace {

const QString kOpenFilter = QStringLiteral("Наборы правил ЯРТ (*.rules);;Все файлы (*)");
const QString kSaveFilter = QStringLiteral("Наборы правил ЯРТ (*.rules)");
const QString kBookFilter = QStringLiteral("Книга правил (*.html)");

QMessageBox::StandardButton Run(QWidget* parent, QMessageBox::Icon icon, const QString& caption,
                                const QString& text, QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton defaultButton) {
    QMessageBox box(icon, caption, text, buttons, parent);
    box.setDefaultButton(defaultButton);
    // The buttons speak Russian whether or not the toolkit's translations are installed.
    const std::pair<QMessageBox::StandardButton, QString> names[] = {
        {QMessageBox::Yes, QStringLiteral("Да")},
        {QMessageBox::No, QStringLiteral("Нет")},
        {QMessageBox::Cancel, QStringLiteral("Отмена")},
        {QMessageBox::Ok, QStringLiteral("OK")},
    };
    for (const auto& [button, name] : names)
        if (QAbstractButton* b = box.button(button)) b->setText(name);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

void RussianLabels(QFileDialog& dialog) {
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
    dialog.setDefaultSuffix(suffix);
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Сохранить"));
    dialog.selectFile(preset);  // the overwrite question is on by default
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

}  // namespace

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
