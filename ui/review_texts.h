#pragma once

#include <QString>

// What the review window and its list of issues say, word for word as operators know them. Why a file's
// row or note was refused is worded in finding_texts.h.
namespace review_texts {

// The window's title, with the file's name; a message box's title.
inline const QString kWindowTitle = QStringLiteral("Запись теста — %1");
inline const QString kMessageTitle = QStringLiteral("Запись теста");
// A chart's title and a row of the summary, with the line's number.
inline const QString kLineName = QStringLiteral("Линия%1");
inline const QString kReadoutHint =
    QStringLiteral("Наведите указатель на график: время, уровень и состояние точки.");
// The point under the pointer: the chart's title, the time, the level, the calibration and the status.
inline const QString kReadout = QStringLiteral("%1: %2, уровень %3, калибровка %4, %5");
// After the level of a line over the limit: the word the unit sent.
inline const QString kWordSent = QStringLiteral(" (в блоке %1)");
// A level, figure or time there is none of.
inline const QString kNoValue = QStringLiteral("—");

// How a tick ended, in the readout, the legend and the summary alike.
inline const QString kMeasured = QStringLiteral("измерено");
inline const QString kOverLimit = QStringLiteral("выше предела");
inline const QString kReceiveError = QStringLiteral("ошибка приёма");
inline const QString kChecksumError = QStringLiteral("ошибка контрольной суммы");
inline const QString kPortLost = QStringLiteral("нет связи");

// The legend's entries besides the statuses.
inline const QString kLevel = QStringLiteral("уровень");
inline const QString kCalibration = QStringLiteral("калибровка");
inline const QString kGap = QStringLiteral("пропуск в записи");

// The summary's columns besides the statuses.
inline const QString kTicks = QStringLiteral("всего");
inline const QString kMin = QStringLiteral("мин");
inline const QString kMean = QStringLiteral("среднее");
inline const QString kMax = QStringLiteral("макс");
inline const QString kFirstPoint = QStringLiteral("первая точка");
inline const QString kLastPoint = QStringLiteral("последняя точка");

// Under the charts: the skipped rows (how many, the first's line and why), and where the clock went back
// (the first place, once or with how many there were), with what the time axis does about it.
inline const QString kSkippedRows = QStringLiteral("Пропущено строк: %1, первая — строка %2: %3");
inline const QString kClockBackAt = QStringLiteral("строка %1, с %2 на %3");
inline const QString kClockBackOnce = QStringLiteral("Часы ушли назад: %1.");
inline const QString kClockBackMany = QStringLiteral("Часы уходили назад (мест: %1), первое — %2.");
inline const QString kClockBackAxis = QStringLiteral(
    " Строки показаны в порядке файла: после такого места точки сдвинуты по оси времени вперёд, чтобы она не "
    "шла назад; под указателем — записанное время.");
// Opens the list of every skipped row and every place the clock went back; the list's title, with the
// window's.
inline const QString kAllIssues = QStringLiteral("Все замечания…");
inline const QString kIssuesTitle = QStringLiteral("%1: замечания");
// Where a chart's picture went, or why it did not.
inline const QString kSaved = QStringLiteral("Сохранено: %1");
inline const QString kNotSaved = QStringLiteral("Не сохранено: %1: %2");

// Why a file opens no window: the path names no file to read (the path and why), the file is no
// recording (its name and why), none of its rows could be read (its name, how many, the first's line and
// why), or it holds no tick.
inline const QString kNotOpened = QStringLiteral("Запись «%1» не открыта: %2.");
inline const QString kNotRecording = QStringLiteral("Файл «%1» не является записью теста: %2.");
inline const QString kNoGoodRow =
    QStringLiteral("В записи «%1» нет ни одной годной строки: пропущено строк: %2, первая — строка %3: %4.");
inline const QString kNoTick = QStringLiteral("В записи «%1» нет ни одного измерения.");

// The test report, one PDF page: its heading (the file's name; the port, the program's version; the span
// shown, whole or part, from which time to which), the settings read before the test, the figures and the
// file's issues.
inline const QString kReportTitle = QStringLiteral("Отчёт о тесте: %1");
inline const QString kReportSource = QStringLiteral("Порт: %1. Версия программы: %2.");
inline const QString kReportWhole = QStringLiteral("Весь тест: с %1 по %2.");
inline const QString kReportPart = QStringLiteral("Часть теста: с %1 по %2.");
inline const QString kReportNoFacts = QStringLiteral("Порт и версия программы в записи не указаны.");
inline const QString kReportSettings = QStringLiteral(
    "Настройки, прочитанные перед тестом: интервал %1, код частоты %2, контроль отключён: %3.");
inline const QString kReportNoSettings = QStringLiteral("Настройки перед тестом не прочитаны.");
inline const QString kReportLineSettings = QStringLiteral(
    "%1: диапазон %2, длительность ошибки %3, уровень КЗ %4, калибровка %5.");
inline const QString kYes = QStringLiteral("да");
inline const QString kNo = QStringLiteral("нет");
inline const QString kReportLine = QStringLiteral("линия");
inline const QString kReportIssues = QStringLiteral(
    "В файле: пропущено строк: %1; мест, где часы ушли назад: %2; отрезков без связи с блоком: %3.");

}  // namespace review_texts
