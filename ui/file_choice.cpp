#include "file_choice.h"

#include <QFileDialog>

QString chooseFileInDialog(QWidget* parent, FileChoice choice) {
    const QString settingsFilter = QStringLiteral("Настройки (*.json)");
    switch (choice) {
        case FileChoice::OpenSettings:
            return QFileDialog::getOpenFileName(parent, QStringLiteral("Загрузить настройки"), QString(),
                                                settingsFilter);
        case FileChoice::SaveSettings:
            return QFileDialog::getSaveFileName(parent, QStringLiteral("Сохранить настройки"), QString(),
                                                settingsFilter);
        case FileChoice::SaveChartCsv:
            return QFileDialog::getSaveFileName(parent, QStringLiteral("Сохранить CSV"), QString(),
                                                QStringLiteral("CSV (*.csv)"));
        case FileChoice::SaveChartPng:
            return QFileDialog::getSaveFileName(parent, QStringLiteral("Сохранить PNG"), QString(),
                                                QStringLiteral("PNG (*.png)"));
        case FileChoice::OpenRecording:
            return QFileDialog::getOpenFileName(parent, QStringLiteral("Открыть запись"), QString(),
                                                QStringLiteral("Записи тестов (*.csv)"));
    }
    return QString();
}
