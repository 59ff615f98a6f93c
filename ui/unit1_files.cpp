#include <QFileInfo>

#include "log_texts.h"
#include "recording_format.h"
#include "review_window.h"
#include "settings_file.h"
#include "settings_file_reader.h"
#include "trend_export.h"
#include "unit1.h"
#include "whole_file.h"

using namespace zorvik;

QString TForm1::chooseFile(FileChoice choice) {
    return m_options.chooseFile ? m_options.chooseFile(this, choice) : chooseFileInDialog(this, choice);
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
    for (int line = 0; line < kLineCount; ++line) {
        (*file.calibration)[line] = static_cast<std::uint16_t>(m_lines[line].calibration->value());
    }
    const QByteArray bytes = serializeSettingsFile(file);
    QString error;
    if (!writeWholeFile(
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
            ? writeWholeFile(
                  name,
                  [this, chart](QIODevice& out) { return writeRecording(out, testFacts(), ticksOf(*chart)); },
                  error)
            : writeWholeFile(
                  name, [chart](QIODevice& out) { return writeTrendPng(*chart, out); }, error);
    if (!saved) {
        log(log_texts::kChartSaveError.arg(error));
        return;
    }
    log(log_texts::kChartSaved.arg(QFileInfo(name).fileName()));
}

void TForm1::openRecording() {
    const QString name = chooseFile(FileChoice::OpenRecording);
    if (!name.isEmpty()) {
        showRecording(name, this, m_options.chooseFile);
    }
}
