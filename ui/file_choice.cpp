/*
 * Gets a file name from the operator, through a supplied chooser or the Qt dialog, and completes
 * it for saving. savedExtension also sorts the choices: an empty extension marks a choice that
 * opens a file, and both the dialog's mode and chooseFile's last step rest on that. A cancel
 * travels through as an empty name.
 */
#include "file_choice.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

QString savedExtension(FileChoice choice) {
    switch (choice) {
        case FileChoice::SaveSettings:
            return QStringLiteral(".json");
        case FileChoice::SaveChartCsv:
            return QStringLiteral(".csv");
        case FileChoice::SaveChartPng:
            return QStringLiteral(".png");
        case FileChoice::SaveReportPdf:
            return QStringLiteral(".pdf");
        case FileChoice::OpenSettings:
        // The open choices must stay empty here, and a new save choice needs its own case, or the
        // dialog would treat it as one that opens a file.
        case FileChoice::OpenRecording:
            break;
    }
    return QString();
}

namespace {

struct DialogText {
    QString title;
    QString filter;
};

DialogText dialogText(FileChoice choice) {
    const QString settingsFilter = QStringLiteral("Настройки (*.json)");
    switch (choice) {
        case FileChoice::OpenSettings:
            return {QStringLiteral("Загрузить настройки"), settingsFilter};
        case FileChoice::SaveSettings:
            return {QStringLiteral("Сохранить настройки"), settingsFilter};
        case FileChoice::SaveChartCsv:
            return {QStringLiteral("Сохранить CSV"), QStringLiteral("CSV (*.csv)")};
        case FileChoice::SaveChartPng:
            return {QStringLiteral("Сохранить PNG"), QStringLiteral("PNG (*.png)")};
        case FileChoice::SaveReportPdf:
            return {QStringLiteral("Сохранить отчёт"), QStringLiteral("PDF (*.pdf)")};
        case FileChoice::OpenRecording:
            return {QStringLiteral("Открыть запись"), QStringLiteral("Записи тестов (*.csv)")};
    }
    return {};
}

}  // namespace

QString chooseFileInDialog(QWidget* parent, const FileRequest& request) {
    const DialogText text = dialogText(request.choice);
    // The folder "/data" with the proposed name "a.json" gives "/data/a.json", which opens that
    // folder with the name filled in.
    const QString start =
        request.proposedName.isEmpty() ? request.folder : QDir(request.folder).filePath(request.proposedName);
    QFileDialog dialog(parent, text.title, start, text.filter);
    const QString extension = savedExtension(request.choice);
    if (extension.isEmpty()) {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    } else {
        // The dialog adds a left-off extension itself, so that it asks before replacing that file too.
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // The suffix is passed without its dot: ".json" becomes "json".
        dialog.setDefaultSuffix(extension.mid(1));
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return QString();
    }
    return dialog.selectedFiles().constFirst();
}

QString chooseFile(const FileChooser& chooser, QWidget* parent, const FileRequest& request) {
    const QString name = chooser ? chooser(parent, request) : chooseFileInDialog(parent, request);
    const QString extension = savedExtension(request.choice);
    // The empty name is tested first, or a cancel would come back as ".csv". Case does not matter,
    // so "a.CSV" stays as it is, while "a.txt" saved as CSV becomes "a.txt.csv".
    if (name.isEmpty() || extension.isEmpty() || name.endsWith(extension, Qt::CaseInsensitive)) {
        return name;
    }
    return name + extension;
}

// A relative name is resolved against the current folder at the time of the call.
QString shownPath(const QString& name) {
    return QDir::toNativeSeparators(QFileInfo(name).absoluteFilePath());
}
