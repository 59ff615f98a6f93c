#include <QLocale>
#include <QTimer>

#include "log_texts.h"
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

}  // namespace

void TForm1::readSettings(SettingsRead kind) {
    Button1->setEnabled(false);
    Sleep(kCommandSettle);
    m_link.SendCommand(CMD_READ_SETTINGS);
    Sleep(kCommandSettle);
    m_link.ReadReply(kSettingsReplySize);
    const std::uint8_t* reply = m_link.IoBuffer.data();
    switch (checkSettingsReply(reply, m_link.BytesRead)) {
        case SettingsReplyCheck::Short:
            log(log_texts::kReadError);
            break;
        case SettingsReplyCheck::BadStatus:
            log(QString::number(decodeSettingsReply(reply).status));
            log(log_texts::kSettingsChecksumError);
            break;
        case SettingsReplyCheck::Accepted:
            showSettings(decodeSettingsReply(reply), kind);
            return;
    }
    // The fields are no longer known to be what the unit holds: no write until a read is accepted.
    m_settingsLoaded = false;
    Button5->setEnabled(false);
    m_link.SendCommand(CMD_RELEASE);
    Button1->setEnabled(true);
}

void TForm1::showSettings(const SettingsReply& reply, SettingsRead kind) {
    setSettingsFieldsVisible(true);
    showSettingsFields(reply.settings);
    const std::array<SpinEdit*, kLineCount> calibrationFields{SpinEdit15, SpinEdit16, SpinEdit17, SpinEdit18};
    for (int line = 0; line < kLineCount; ++line) {
        calibrationFields[line]->setValue(reply.calibration[line]);
    }
    if (kind == SettingsRead::First) {
        CheckBox2->setChecked(reply.settings.controlDisabled);
    }
    m_heldByUnit = reply.settings;
    m_settingsLoaded = true;
    Button5->setEnabled(true);
}

// The order is the unit's: interval, frequency, then line by line range, error duration, short circuit.
void TForm1::showSettingsFields(const UnitSettings& settings) {
    SpinEdit1->setValue(settings.intervalMinutes);
    TrackBar1->setValue(settings.frequencyCode);
    const std::array<std::array<SpinEdit*, 3>, kLineCount> lineFields{{{SpinEdit2, SpinEdit3, SpinEdit4},
                                                                       {SpinEdit5, SpinEdit6, SpinEdit7},
                                                                       {SpinEdit8, SpinEdit9, SpinEdit10},
                                                                       {SpinEdit11, SpinEdit12, SpinEdit13}}};
    for (int line = 0; line < kLineCount; ++line) {
        lineFields[line][0]->setValue(settings.range[line]);
        lineFields[line][1]->setValue(settings.errorDuration[line]);
        lineFields[line][2]->setValue(settings.shortCircuit[line]);
    }
}

UnitSettings TForm1::settingsFromFields() const {
    UnitSettings settings;
    const auto word = [](const SpinEdit* field) { return static_cast<std::uint16_t>(field->value()); };
    settings.range = {word(SpinEdit2), word(SpinEdit5), word(SpinEdit8), word(SpinEdit11)};
    settings.errorDuration = {word(SpinEdit3), word(SpinEdit6), word(SpinEdit9), word(SpinEdit12)};
    settings.shortCircuit = {word(SpinEdit4), word(SpinEdit7), word(SpinEdit10), word(SpinEdit13)};
    settings.frequencyCode = static_cast<std::uint8_t>(TrackBar1->value() & 0xFF);
    settings.intervalMinutes = word(SpinEdit1);
    settings.controlDisabled = CheckBox2->isChecked();
    return settings;
}

void TForm1::setSettingsFieldsVisible(bool visible) {
    for (QWidget* field : std::initializer_list<QWidget*>{
             SpinEdit1, SpinEdit2, SpinEdit3, SpinEdit4, SpinEdit5, SpinEdit6, SpinEdit7, SpinEdit8,
             SpinEdit9, SpinEdit10, SpinEdit11, SpinEdit12, SpinEdit13, TrackBar1}) {
        field->setVisible(visible);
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
    m_link.SendCommand(CMD_WRITE_SETTINGS);
    const bool commandSent = m_link.BytesWritten == 1;
    Button5->setEnabled(false);
    m_written = settingsFromFields();
    encodeSettingsBlock(*m_written, m_link.IoBuffer.data());
    const bool blockSent = m_link.WriteBuffer(kSettingsBlockSize) == kSettingsBlockSize;
    Sleep(kCommandSettle);
    m_link.SendCommand(CMD_RELEASE);
    m_link.close();
    m_writeFailed = !(commandSent && blockSent);
    Timer1->start();
}

void TForm1::Timer1Timer() {
    Button1->setEnabled(true);
    log(m_writeFailed ? log_texts::kWriteError : log_texts::kDone);
    Button1->click();
    Timer1->stop();
    if (m_written) {
        verifyWrite(*m_written);
        m_written.reset();
    }
}

// Compares what the re-read found with what was written, as the fields would show it. Without an
// accepted re-read there is nothing to compare; the log already says why.
void TForm1::verifyWrite(const UnitSettings& written) {
    if (!m_heldByUnit) {
        return;
    }
    const std::vector<SettingDifference> differences =
        compareSettings(written, clampedToEditableRange(*m_heldByUnit));
    if (differences.empty()) {
        log(log_texts::kSettingsVerified);
        return;
    }
    log(log_texts::kSettingsNotKept);
    for (const SettingDifference& difference : differences) {
        log(log_texts::kSettingDifference.arg(settingDescription(difference.field, difference.line))
                .arg(difference.written)
                .arg(difference.held));
    }
}

void TForm1::Button8Click() {
    m_link.SendCommand(CMD_CALIBRATE);
    ProgressBar1->setVisible(true);
    for (int step = 0; step < kCalibrationSteps; ++step) {
        Sleep(kCalibrationStep);
        ProgressBar1->setValue(step);
    }
    Button1->setEnabled(true);
    ProgressBar1->setVisible(false);
}
