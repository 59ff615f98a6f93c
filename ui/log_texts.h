#pragma once

#include <QString>

// The lines the window writes into its log (Memo1), word for word as operators know them.
namespace log_texts {

inline const QString kUnknownDevice = QStringLiteral("Устройство не известно");
inline const QString kFound = QStringLiteral("Найдено Устройство");
inline const QString kReadError = QStringLiteral("Ошибка чтения");
inline const QString kSettingsChecksumError = QStringLiteral("Ошибка контрольной суммы");
inline const QString kPleaseWait = QStringLiteral("Ждите...");
inline const QString kDone = QStringLiteral("Готово");
inline const QString kWriteError = QStringLiteral("Ошибка записи");
inline const QString kReceiveError = QStringLiteral("Ошибка приема USB");
// Followed by the computed sum, ":" and the received sum.
inline const QString kMeasurementChecksumError = QStringLiteral("Ошибка контрольний суммы ");
inline const QString kNoAccessToPort = QStringLiteral("Нет доступа к порту %1");
// No unit found: a port another program holds; a port the system refused, with its reason.
inline const QString kPortBusy = QStringLiteral("Порт %1 занят другой программой");
inline const QString kPortRefused = QStringLiteral("Порт %1: %2");

inline const QString kSettingsVerified = QStringLiteral("Настройки проверены");
inline const QString kSettingsNotKept = QStringLiteral("Не все настройки сохранены");
// The setting, what was written and what the unit holds now.
inline const QString kSettingDifference = QStringLiteral("%1: записано %2, в блоке %3");
// The re-read after a write found a unit on another port than the one written to, named here.
inline const QString kWriteCheckImpossible =
    QStringLiteral("Проверка записи невозможна: ответило устройство на %1");
inline const QString kSettingsSaved = QStringLiteral("Настройки сохранены: %1");
inline const QString kSettingsLoaded = QStringLiteral("Настройки загружены: %1");
inline const QString kSettingsFileError = QStringLiteral("Ошибка файла настроек: %1");
// Reasons a settings file is not loaded although it may be fine.
inline const QString kFileNotLoadedDuringTest = QStringLiteral("идёт тест, сначала снимите ТЕСТ");
inline const QString kFileNotLoadedDuringWrite = QStringLiteral("настройки ещё записываются");
inline const QString kFileNotSavedBeforeRead = QStringLiteral("настройки ещё не прочитаны");
// A test recording could not be written.
inline const QString kRecordingError = QStringLiteral("Ошибка записи теста: %1");
// The settings backup before a write could not be written, with the reason.
inline const QString kBackupError = QStringLiteral("Ошибка резервной копии: %1");
// After an accepted read, a value the unit holds that its field cannot: the setting, the unit's value
// and the one the field shows (and a write would send).
inline const QString kValueBeyondField = QStringLiteral("%1: в блоке %2, в поле %3");
inline const QString kChartSaved = QStringLiteral("График сохранён: %1");
inline const QString kChartSaveError = QStringLiteral("Ошибка сохранения графика: %1");
// The unit's port went away during a test, with the port; and the unit back, with the port it answered on.
inline const QString kConnectionLost = QStringLiteral("Связь с устройством потеряна: %1");
inline const QString kConnectionRestored = QStringLiteral("Связь восстановлена: %1");
// The unit came back holding other settings than those read before the test.
inline const QString kUnitSettingsChanged = QStringLiteral("Настройки устройства изменились");

}  // namespace log_texts
