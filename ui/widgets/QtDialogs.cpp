#include "ui/widgets/QtDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

QString DialogTitle()
{
    return QApplication::applicationName();
}

}  // namespace

QString QtFileFilter(const QString& filter)
{
    // Pairs of "description|pattern": Qt shows the description, which carries the pattern.
    const QStringList parts = filter.split(u'|');
    QStringList shown;
    for (qsizetype i = 0; i < parts.size(); i += 2)
        shown.push_back(parts[i]);
    return shown.join(QStringLiteral(";;"));
}

DialogAnswer QtDialogs::AskYesNo(const QString& text)
{
    const auto button = QMessageBox::question(parent_, DialogTitle(), text,
                                              QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (button == QMessageBox::Yes)
        return DialogAnswer::Yes;
    return button == QMessageBox::No ? DialogAnswer::No : DialogAnswer::Closed;
}

std::optional<QString> QtDialogs::AskText(const QString& caption, const QString& prompt, const QString& value)
{
    bool ok = false;
    const QString text = QInputDialog::getText(parent_, caption, prompt, QLineEdit::Normal, value, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

QString QtDialogs::OpenFileName(const FileDialogRequest& request)
{
    return RunFileDialog(request, QFileDialog::AcceptOpen);
}

QString QtDialogs::SaveFileName(const FileDialogRequest& request)
{
    return RunFileDialog(request, QFileDialog::AcceptSave);
}

QString QtDialogs::RunFileDialog(const FileDialogRequest& request, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent_, request.title, request.folder, QtFileFilter(request.filter));
    dialog.setAcceptMode(mode);
    if (mode == QFileDialog::AcceptOpen)
        dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().front();
}

void QtDialogs::ShowMessage(const QString& text)
{
    QMessageBox::information(parent_, DialogTitle(), text);
}

SaveChoice QtDialogs::AskSaveChanges(const SaveChangesQuestion& question)
{
    QMessageBox box(QMessageBox::Warning, DialogTitle(), question.text, QMessageBox::NoButton, parent_);
    QPushButton* save = box.addButton(question.save, QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(question.discard, QMessageBox::DestructiveRole);
    QPushButton* cancel = box.addButton(question.cancel, QMessageBox::RejectRole);
    box.setDefaultButton(save);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == save)
        return SaveChoice::Save;
    return box.clickedButton() == discard ? SaveChoice::Discard : SaveChoice::Cancel;
}
