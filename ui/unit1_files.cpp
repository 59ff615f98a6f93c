#include <QFileDialog>
#include <QFileInfo>
#include <QSaveFile>

#include "log_texts.h"
#include "recording_format.h"
#include "settings_file.h"
#include "settings_file_reader.h"
#include "unit1.h"

using namespace zorvik;

namespace {

QString standardFileDialog(QWidget* parent, FileChoice choice) {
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
    }
    return QString();
}

// Writes the file whole or not at all, so a failed save never leaves half a file behind.
bool writeWhole(const QString& name, const std::function<bool(QIODevice&)>& write, QString& error) {
    QSaveFile file(name);
    if (!file.open(QIODevice::WriteOnly) || !write(file) || !file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}

}  // namespace

QString TForm1::chooseFile(FileChoice choice) {
    return m_options.chooseFile ? m_options.chooseFile(this, choice) : standardFileDialog(this, choice);
}

void TForm1::saveSettingsToFile() {
    if (!m_settingsLoaded) {
        log(log_texts::kSettingsFileError.arg(log_texts::kFileNotSavedBeforeRead));
        return;
    }
    const QString name = chooseFile(FileChoice::SaveSettings);
    if (name.isEmpty()) {
        return;
    }
    SettingsFile file;
    file.settings = settingsFromFields();
    file.calibration = LineWords{};
    const std::array<SpinEdit*, kLineCount> calibrationFields{SpinEdit15, SpinEdit16, SpinEdit17, SpinEdit18};
    for (int line = 0; line < kLineCount; ++line) {
        (*file.calibration)[line] = static_cast<std::uint16_t>(calibrationFields[line]->value());
    }
    const QByteArray bytes = serializeSettingsFile(file);
    QString error;
    if (!writeWhole(
            name, [&bytes](QIODevice& out) { return out.write(bytes) == bytes.size(); }, error)) {
        log(log_texts::kSettingsFileError.arg(error));
        return;
    }
    log(log_texts::kSettingsSaved.arg(QFileInfo(name).fileName()));
}

// Fills the fields from a file without writing anything: the operator checks them and presses "Запись".
void TForm1::loadSettingsFromFile() {
    // Loading enables "Запись": not while the test holds it locked, nor before a write is read back.
    if (CheckBox1->isChecked() || m_pendingWrite) {
        log(log_texts::kSettingsFileError.arg(CheckBox1->isChecked() ? log_texts::kFileNotLoadedDuringTest
                                                                     : log_texts::kFileNotLoadedDuringWrite));
        return;
    }
    const QString name = chooseFile(FileChoice::OpenSettings);
    if (name.isEmpty()) {
        return;
    }
    const SettingsFileParse parsed = readSettingsFile(name);
    if (!parsed.file) {
        log(log_texts::kSettingsFileError.arg(parsed.error));
        return;
    }
    setSettingsFieldsVisible(true);
    showSettingsFields(parsed.file->settings);
    CheckBox2->setChecked(parsed.file->settings.controlDisabled);
    m_settingsLoaded = true;
    Button5->setEnabled(true);
    log(log_texts::kSettingsLoaded.arg(QFileInfo(name).fileName()));
}

void TForm1::saveChart(TrendChart* chart, FileChoice choice) {
    const QString name = chooseFile(choice);
    if (name.isEmpty()) {
        return;
    }
    QString error;
    const bool saved =
        choice == FileChoice::SaveChartCsv
            ? writeWhole(
                  name,
                  [this, chart](QIODevice& out) { return writeRecording(out, testFacts(), ticksOf(*chart)); },
                  error)
            : writeWhole(
                  name, [chart](QIODevice& out) { return chart->grab().save(&out, "PNG"); }, error);
    if (!saved) {
        log(log_texts::kChartSaveError.arg(error));
        return;
    }
    log(log_texts::kChartSaved.arg(QFileInfo(name).fileName()));
}
