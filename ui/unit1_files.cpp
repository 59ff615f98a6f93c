#include <QDateTime>
#include <QFileInfo>

#include "data_folders.h"
#include "dated_file.h"
#include "finding_texts.h"
#include "log_texts.h"
#include "recording_format.h"
#include "review_window.h"
#include "settings_file.h"
#include "settings_file_reader.h"
#include "trend_export.h"
#include "unit1.h"
#include "whole_file.h"

using namespace zorvik;

QString TForm1::chooseFile(const FileRequest& request) {
    // The leading :: is needed: a plain chooseFile would find this one-argument member and not the
    // free function.
    return ::chooseFile(m_options.chooseFile, this, request);
}

QString TForm1::recordingsFolder() const {
    return m_options.recordingsFolder.isEmpty() ? defaultRecordingsFolder() : m_options.recordingsFolder;
}

QString TForm1::backupsFolder() const {
    return m_options.backupsFolder.isEmpty() ? defaultBackupsFolder() : m_options.backupsFolder;
}

// Ctrl+O and Ctrl+S start where either last went; the first time where the backups are, which Ctrl+O
// restores and beside which a file saved by hand is found again.
QString TForm1::chooseSettingsFile(FileChoice choice) {
    FileRequest request;
    request.choice = choice;
    request.folder = m_settingsFolder.isEmpty() ? backupsFolder() : m_settingsFolder;
    const QString name = chooseFile(request);
    // A cancelled dialog keeps the remembered folder. A chosen name moves it at once, even if
    // reading or writing that file then fails.
    if (!name.isEmpty()) {
        m_settingsFolder = QFileInfo(name).absolutePath();
    }
    return name;
}

void TForm1::saveSettingsToFile() {
    // CleanALL zeroes the setting fields and clears this flag at each scan, so without the check a
    // file of zeros could be saved.
    if (!m_settingsLoaded) {
        log(log_texts::kSettingsFileError.arg(log_texts::kFileNotSavedBeforeRead));
        return;
    }
    const QString name = chooseSettingsFile(FileChoice::SaveSettings);
    if (name.isEmpty()) {
        return;
    }
    SettingsFile file;
    file.settings = settingsFromFields();
    // The optional must hold a value before the loop writes through it.
    file.calibration = LineWords{};
    for (int line = 0; line < kLineCount; ++line) {
        (*file.calibration)[line] = static_cast<std::uint16_t>(m_lines[line].calibration->value());
    }
    const QByteArray bytes = serializeSettingsFile(file);
    QString error;
    // A short write counts as a failure: the lambda succeeds only if the device took all the
    // bytes.
    if (!writeWholeFile(
            name, [&bytes](QIODevice& out) { return out.write(bytes) == bytes.size(); }, error)) {
        log(log_texts::kSettingsFileError.arg(error));
        return;
    }
    log(log_texts::kSettingsSaved.arg(shownPath(name)));
}

// Fills the fields from a file without writing anything: the operator checks them and presses "Запись".
void TForm1::loadSettingsFromFile() {
    // Loading enables "Запись": not while the test holds it locked, nor before a write is read back.
    if (CheckBox1->isChecked() || m_pendingWrite) {
        log(log_texts::kSettingsFileError.arg(CheckBox1->isChecked() ? log_texts::kFileNotLoadedDuringTest
                                                                     : log_texts::kFileNotLoadedDuringWrite));
        return;
    }
    const QString name = chooseSettingsFile(FileChoice::OpenSettings);
    if (name.isEmpty()) {
        return;
    }
    const SettingsFileParse parsed = readSettingsFile(name);
    if (!parsed.file) {
        log(log_texts::kSettingsFileError.arg(settingsFileErrorText(parsed.error)));
        return;
    }
    setSettingsFieldsVisible(true);
    showSettingsFields(parsed.file->settings);
    CheckBox2->setChecked(parsed.file->settings.controlDisabled);
    m_settingsLoaded = true;
    Button5->setEnabled(true);
    log(log_texts::kSettingsLoaded.arg(shownPath(name)));
}

// A chart's export starts beside the recordings, named by when it was saved and by its line.
void TForm1::saveChart(int line, FileChoice choice) {
    FileRequest request;
    request.choice = choice;
    request.folder = recordingsFolder();
    DatedName proposed;
    proposed.stem = QStringLiteral("chart");
    proposed.time = QDateTime::currentDateTime();
    proposed.tail = QStringLiteral("-line%1").arg(line + 1);
    proposed.extension = savedExtension(choice);
    request.proposedName = proposed.forAttempt(1);
    const QString name = chooseFile(request);
    if (name.isEmpty()) {
        return;
    }
    // The chart is read after the dialog closes, so ticks that arrived meanwhile are exported too,
    // while the proposed name carries the time before it opened.
    TrendChart* chart = m_lines[line].chart;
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
    log(log_texts::kChartSaved.arg(shownPath(name)));
}

// Recordings made before they moved stay where they were: the dialog finds them while the new folder
// holds none.
void TForm1::openRecording() {
    FileRequest request;
    request.choice = FileChoice::OpenRecording;
    const QString earlier = m_options.earlierRecordingsFolder.isEmpty() ? earlierRecordingsFolder()
                                                                        : m_options.earlierRecordingsFolder;
    request.folder = folderToOpenRecordingsFrom(recordingsFolder(), earlier);
    const QString name = chooseFile(request);
    if (!name.isEmpty()) {
        showRecording(name, this, m_options.chooseFile);
    }
}
