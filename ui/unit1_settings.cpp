#include <QLocale>
#include <QTimer>
#include <utility>

#include "file_error_text.h"
#include "log_texts.h"
#include "settings_backup.h"
#include "settings_diff.h"
#include "settings_file.h"
#include "unit1.h"

using namespace zorvik;
using namespace std::chrono_literals;

namespace {

// The unit's control frequency for a track bar position, computed in single precision as the unit's
// documentation tables it.
QString frequencyReadout(int position) {
    const float reciprocal = 1.0f / static_cast<float>(position * 0.1 + 1.0);
    const float frequency = 100.0f * reciprocal;
    return QLocale().toString(static_cast<double>(frequency), 'g', 15);
}

// How the window names a setting: its line and its label.
QString settingDescription(SettingsField field, int line) {
    QString label;
    switch (field) {
        case SettingsField::Range:
            label = QStringLiteral("Диапазон контроля");
            break;
        case SettingsField::ErrorDuration:
            label = QStringLiteral("Длительность ошибки");
            break;
        case SettingsField::ShortCircuit:
            label = QStringLiteral("КЗ линии");
            break;
        case SettingsField::FrequencyCode:
            return QStringLiteral("Частота контроля");
        case SettingsField::IntervalMinutes:
            return QStringLiteral("Интервал измерения (Мин)");
        case SettingsField::ControlDisabled:
            return QStringLiteral("Контроль отключён");
    }
    return QStringLiteral("Линия%1, %2").arg(line).arg(label);
}

QString backupErrorLine(const FileError& error) {
    return log_texts::kBackupError.arg(fileErrorText(error));
}

}  // namespace

void TForm1::readSettings(SettingsRead kind) {
    Button1->setEnabled(false);
    const SettingsReading reading = m_unit.readSettings();
    switch (reading.outcome) {
        case SettingsReading::Outcome::Short:
        case SettingsReading::Outcome::PortLost:
            log(log_texts::kReadError);
            break;
        case SettingsReading::Outcome::BadStatus:
            log(QString::number(reading.reply.status));
            log(log_texts::kSettingsChecksumError);
            break;
        case SettingsReading::Outcome::Accepted:
            showSettings(reading.reply, kind);
            return;
    }
    // A rejected reply changes no field, and writes are still checked against the last accepted read: the
    // operator's edits stay writable.
    Button1->setEnabled(true);
}

void TForm1::showSettings(const SettingsReply& reply, SettingsRead kind) {
    setSettingsFieldsVisible(true);
    showSettingsFields(reply.settings);
    for (int line = 0; line < kLineCount; ++line) {
        m_lines[line].calibration->setValue(reply.calibration[line]);
    }
    if (kind == SettingsRead::First) {
        CheckBox2->setChecked(reply.settings.controlDisabled);
    }
    m_heldByUnit = reply;
    m_settingsLoaded = true;
    Button5->setEnabled(true);
    reportValuesBeyondFields(reply.settings);
}

// A field clamps what it is given; the operator is told where it shows (and a write would send) other
// than the unit's own value. The check box is left out: a read again keeps the operator's choice there.
void TForm1::reportValuesBeyondFields(const UnitSettings& held) {
    for (const SettingDifference& value : compareSettings(settingsFromFields(), held)) {
        if (value.field != SettingsField::ControlDisabled) {
            log(log_texts::kValueBeyondField.arg(settingDescription(value.field, value.line))
                    .arg(value.held)
                    .arg(value.written));
        }
    }
}

// The order is the unit's: interval, frequency, then line by line range, error duration, short circuit.
void TForm1::showSettingsFields(const UnitSettings& settings) {
    SpinEdit1->setValue(settings.intervalMinutes);
    TrackBar1->setValue(settings.frequencyCode);
    for (int line = 0; line < kLineCount; ++line) {
        m_lines[line].range->setValue(settings.range[line]);
        m_lines[line].errorDuration->setValue(settings.errorDuration[line]);
        m_lines[line].shortCircuit->setValue(settings.shortCircuit[line]);
    }
}

UnitSettings TForm1::settingsFromFields() const {
    UnitSettings settings;
    const auto word = [](const SpinEdit* field) { return static_cast<std::uint16_t>(field->value()); };
    for (int line = 0; line < kLineCount; ++line) {
        settings.range[line] = word(m_lines[line].range);
        settings.errorDuration[line] = word(m_lines[line].errorDuration);
        settings.shortCircuit[line] = word(m_lines[line].shortCircuit);
    }
    settings.frequencyCode = static_cast<std::uint8_t>(TrackBar1->value());
    settings.intervalMinutes = word(SpinEdit1);
    settings.controlDisabled = CheckBox2->isChecked();
    return settings;
}

void TForm1::setSettingsFieldsVisible(bool visible) {
    SpinEdit1->setVisible(visible);
    TrackBar1->setVisible(visible);
    for (const LineControls& controls : m_lines) {
        for (SpinEdit* field : {controls.range, controls.errorDuration, controls.shortCircuit}) {
            field->setVisible(visible);
        }
    }
}

void TForm1::Button7Click() {
    PeakLevel = 0;
    log(log_texts::kFound);
    readSettings(SettingsRead::Again);
}

void TForm1::TrackBar1Change() {
    Edit1->setText(frequencyReadout(TrackBar1->value()));
}

void TForm1::Button3Click() {
    TrackBar1->setValue(TrackBar1->value() + 1);
}

void TForm1::Button4Click() {
    TrackBar1->setValue(TrackBar1->value() - 1);
}

void TForm1::Button5Click() {
    log(log_texts::kPleaseWait);
    setSettingsFieldsVisible(false);
    Button5->setEnabled(false);
    const UnitSettings toWrite = settingsFromFields();
    const FileError backupError = backUpHeldSettings(toWrite);
    m_pendingWrite = WriteAwaitingReRead{m_unit.writeSettings(toWrite), backupError};
    Timer1->start();
}

// "Запись" stays locked until this re-read is over, so the verdict always belongs to the write before it.
void TForm1::Timer1Timer() {
    Button1->setEnabled(true);
    log(m_pendingWrite && !m_pendingWrite->write.sentWhole ? log_texts::kWriteError : log_texts::kDone);
    Button1->click();
    Timer1->stop();
    const std::optional<WriteAwaitingReRead> write = std::exchange(m_pendingWrite, std::nullopt);
    if (write) {
        // The re-read takes whichever unit answers first; the check is only the unit's that was written to.
        reportWriteCheck(checkWrite(write->write,
                                    m_unit.connected() ? std::optional(m_unit.port()) : std::nullopt,
                                    m_heldByUnit ? std::optional(m_heldByUnit->settings) : std::nullopt));
        // Said again last, so that it stands when the write is over.
        if (write->backupError) {
            log(backupErrorLine(write->backupError));
        }
    }
}

// What the unit held is kept before it is overwritten; a backup that fails never stops the write.
FileError TForm1::backUpHeldSettings(const UnitSettings& toWrite) {
    if (!m_heldByUnit) {
        return {};
    }
    const BackupResult backup = saveSettingsBackup(backupsFolder(), QDateTime::currentDateTime(),
                                                   m_unit.port(), *m_heldByUnit, toWrite);
    if (backup.error) {
        log(backupErrorLine(backup.error));
    }
    return backup.error;
}

void TForm1::reportWriteCheck(const WriteCheck& check) {
    switch (check.verdict) {
        case WriteCheck::Verdict::Unread:
            // Without an accepted re-read there is nothing to compare; the log already says why.
            break;
        case WriteCheck::Verdict::OtherUnit:
            log(log_texts::kWriteCheckImpossible.arg(check.otherPort));
            break;
        case WriteCheck::Verdict::Kept:
            log(log_texts::kSettingsVerified);
            break;
        case WriteCheck::Verdict::NotKept:
            log(log_texts::kSettingsNotKept);
            for (const SettingDifference& difference : check.differences) {
                log(log_texts::kSettingDifference.arg(settingDescription(difference.field, difference.line))
                        .arg(difference.written)
                        .arg(difference.held));
            }
            break;
    }
}

void TForm1::Button8Click() {
    // Thirty seconds are too long to keep "Х" and the title bar's close from the operator.
    HandlerGate::Interruptible closable(m_gate, Button2);
    // The bar shows once the command went out (without it the unit is not calibrating and there is
    // nothing to wait for); each step shows once it has passed, counted from 0.
    const Calibration calibration = m_unit.calibrate([this](int stepsDone) {
        if (stepsDone == 0) {
            ProgressBar1->setVisible(true);
        } else {
            ProgressBar1->setValue(stepsDone - 1);
            // QProgressBar repaints only once the value has moved by one of the style's chunks, and
            // Windows' style claims a chunk of about ten of these steps: the bar would stand still.
            ProgressBar1->update();
        }
        return !m_gate.interrupted();
    });
    if (calibration.outcome == Calibration::Outcome::NotStarted) {
        log(log_texts::kWriteError);
    }
    Button1->setEnabled(true);
    ProgressBar1->setVisible(false);
}
