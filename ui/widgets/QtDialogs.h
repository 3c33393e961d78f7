#pragma once
// The window's modal dialogs with Qt's message boxes, input dialog and file dialogs.

#include "ui/core/Seams.h"

#include <QFileDialog>

class QWidget;

class QtDialogs final : public IDialogs {
public:
    explicit QtDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }

    DialogAnswer AskYesNo(const QString& text) override;
    std::optional<QString> AskText(const QString& caption, const QString& prompt,
                                   const QString& value) override;
    QString OpenFileName(const FileDialogRequest& request) override;
    QString SaveFileName(const FileDialogRequest& request) override;
    void ShowMessage(const QString& text) override;
    SaveChoice AskSaveChanges(const SaveChangesQuestion& question) override;
    void ShowList(const QString& heading, const QStringList& lines) override;

private:
    QString RunFileDialog(const FileDialogRequest& request, QFileDialog::AcceptMode mode);

    QWidget* parent_;
};

// "Excel Workbook (*.xlsx)|*.xlsx" as Qt writes a filter: "Excel Workbook (*.xlsx)".
QString QtFileFilter(const QString& filter);
