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
        case FileChoice::OpenSettings:
        case FileChoice::OpenRecording:
            break;
    }
    return QString();
}

QString chooseFileInDialog(QWidget* parent, const FileRequest& request) {
    const QString start =
        request.proposedName.isEmpty() ? request.folder : QDir(request.folder).filePath(request.proposedName);
    const QString settingsFilter = QStringLiteral("Настройки (*.json)");
    switch (request.choice) {
        case FileChoice::OpenSettings:
            return QFileDialog::getOpenFileName(parent, QStringLiteral("Загрузить настройки"), start,
                                                settingsFilter);
        case FileChoice::SaveSettings:
            return QFileDialog::getSaveFileName(parent, QStringLiteral("Сохранить настройки"), start,
                                                settingsFilter);
        case FileChoice::SaveChartCsv:
            return QFileDialog::getSaveFileName(parent, QStringLiteral("Сохранить CSV"), start,
                                                QStringLiteral("CSV (*.csv)"));
        case FileChoice::SaveChartPng:
            return QFileDialog::getSaveFileName(parent, QStringLiteral("Сохранить PNG"), start,
                                                QStringLiteral("PNG (*.png)"));
        case FileChoice::OpenRecording:
            return QFileDialog::getOpenFileName(parent, QStringLiteral("Открыть запись"), start,
                                                QStringLiteral("Записи тестов (*.csv)"));
    }
    return QString();
}

QString chooseFile(const FileChooser& chooser, QWidget* parent, const FileRequest& request) {
    const QString name = chooser ? chooser(parent, request) : chooseFileInDialog(parent, request);
    const QString extension = savedExtension(request.choice);
    if (name.isEmpty() || extension.isEmpty() || name.endsWith(extension, Qt::CaseInsensitive)) {
        return name;
    }
    return name + extension;
}

QString shownPath(const QString& name) {
    return QDir::toNativeSeparators(QFileInfo(name).absoluteFilePath());
}
