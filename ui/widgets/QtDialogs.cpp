/*
 * Runs modal dialogs over the current parent_ and turns what Qt reports into the plain answers the
 * window core works with. Each call blocks until its dialog is closed, and the dialogs built here
 * live on the stack, so nothing is kept between calls. Opening and saving a file go through one
 * routine and differ in the accept mode they hand it.
 */
#include "ui/widgets/QtDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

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
    // The even parts are the descriptions: "A (*.a)|*.a|B (*.b)|*.b" splits into four parts, and
    // parts 0 and 2 give "A (*.a);;B (*.b)". The separate pattern is dropped, so a description
    // without its pattern in brackets would not filter.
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
    // The flag tells a cancelled dialog from an empty text that was confirmed; the latter is
    // returned as an empty string.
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
    // Saving keeps Qt's default mode, which accepts the name of a file that does not exist yet.
    if (mode == QFileDialog::AcceptOpen)
        dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    // An empty string stands for a cancelled dialog, so callers must test for it before using the
    // path.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().front();
}

void QtDialogs::ShowMessage(const QString& text)
{
    QMessageBox::information(parent_, DialogTitle(), text);
}

void QtDialogs::ShowList(const QString& heading, const QStringList& lines)
{
    // A message box grows past the screen with a long list; this one scrolls, and its text can
    // be copied into a note to whoever keeps the masterdata.
    QDialog dialog(parent_);
    dialog.setObjectName(QStringLiteral("ListDialog"));
    dialog.setWindowTitle(DialogTitle());
    // The dialog owns the layout and the widgets made below, which are destroyed with it on
    // return.
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(heading, &dialog);
    label->setWordWrap(true);
    layout->addWidget(label);
    auto* list = new QPlainTextEdit(&dialog);
    list->setObjectName(QStringLiteral("ListDialogLines"));
    list->setReadOnly(true);
    list->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    list->setPlainText(lines.join(QLatin1Char('\n')));
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    // Close has the reject role, so it arrives as rejected, not accepted.
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    dialog.resize(760, 420);
    dialog.exec();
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
    // Whatever is neither save nor discard counts as cancel, including Escape, which is tied to
    // the cancel button above.
    return box.clickedButton() == discard ? SaveChoice::Discard : SaveChoice::Cancel;
}
