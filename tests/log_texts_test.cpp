/*
 * Pins the wording of the log texts with one table that two tests share. The first test compares
 * each text with its literal; the second reads the source of the header that declares the
 * constants and counts the declarations, so a constant without a row is noticed even though the
 * compiler cannot see the gap. Changing, adding or removing a text therefore means editing the
 * table along with the header.
 */
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <vector>

#include "form_fixture.h"
#include "log_texts.h"

// The one test that spells out the lines of the window's log, word for word as operators know them,
// typos included: they are the system's own. Every other test takes them from log_texts.
namespace {

// One text as the program holds it, beside its UTF-8 literal. The circumstances in `when` are
// compared with nothing; they document the row and label a failure.
struct LogTextRow {
    QString text;
    const char* expected;
    const char* when;
};

// Built in the test: the form's widgets need the application.
std::vector<LogTextRow> logTextRows() {
    // Only the first row is read from the form; the others are constants. Texts with %1, %2 or %3
    // are compared as templates, before any argument is filled in, so a renumbered or dropped
    // placeholder fails too. Blanks count as well: kMeasurementChecksumError ends in a space,
    // which keeps the words apart from the sum that follows, and trimming it on one side breaks
    // the match. The order of the rows does not matter to either test.
    return {
        {memoAtStart(), "Нажмите на кнопку Чтение",
         "the first line, until a scan finds the unit and clears the log"},
        {log_texts::kUnknownDevice, "Устройство не известно",
         "a port opened but its greeting went unanswered or wrongly answered"},
        {log_texts::kFound, "Найдено Устройство", "the unit answered the greeting; before each read again"},
        {log_texts::kReadError, "Ошибка чтения", "a settings reply came short, or the link is closed"},
        {log_texts::kSettingsChecksumError, "Ошибка контрольной суммы",
         "after the status of a settings reply that is not 0"},
        {log_texts::kPleaseWait, "Ждите...", "a settings write went out"},
        {log_texts::kDone, "Готово", "the write's store time is over and the whole block went out"},
        {log_texts::kReceiveError, "Ошибка приема USB", "a measurement frame came short"},
        {log_texts::kMeasurementChecksumError, "Ошибка контрольний суммы ",
         "a frame's checksum differs; followed by the computed sum, \":\" and the received sum"},
        {log_texts::kWriteError, "Ошибка записи",
         "the store time is over but the block did not go out; a calibration reached no unit"},
        {log_texts::kNoAccessToPort, "Нет доступа к порту %1",
         "no unit found: each port the user may not open"},
        {log_texts::kPortBusy, "Порт %1 занят другой программой",
         "no unit found: each port another program holds"},
        {log_texts::kPortRefused, "Порт %1: %2",
         "no unit found: each port the system refused for another reason, with the system's reason"},
        {log_texts::kSettingsVerified, "Настройки проверены",
         "the re-read after a write found what was written"},
        {log_texts::kSettingsNotKept, "Не все настройки сохранены",
         "the re-read after a write found other values"},
        {log_texts::kSettingDifference, "%1: записано %2, в блоке %3",
         "after kSettingsNotKept, one line per setting: its name, what was written, what the unit holds"},
        {log_texts::kWriteCheckImpossible, "Проверка записи невозможна: ответило устройство на %1",
         "the re-read after a write found a unit on another port than the one written to; with that port"},
        {log_texts::kSettingsSaved, "Настройки сохранены: %1", "Ctrl+S wrote the file"},
        {log_texts::kSettingsLoaded, "Настройки загружены: %1", "Ctrl+O put the file into the fields"},
        {log_texts::kSettingsFileError, "Ошибка файла настроек: %1",
         "a settings file was not saved or loaded, with the reason"},
        {log_texts::kRecordingError, "Ошибка записи теста: %1",
         "a test's recording could not be written, once per test"},
        {log_texts::kBackupError, "Ошибка резервной копии: %1",
         "the backup before a write could not be written; said again after the re-read's lines"},
        {log_texts::kValueBeyondField, "%1: в блоке %2, в поле %3",
         "after an accepted read, one line per value its field cannot hold: the setting, the unit's "
         "value, the field's"},
        {log_texts::kChartSaved, "График сохранён: %1", "a chart was exported"},
        {log_texts::kChartSaveError, "Ошибка сохранения графика: %1",
         "a chart export failed, with the reason"},
        {log_texts::kFileNotLoadedDuringTest, "идёт тест, сначала снимите ТЕСТ",
         "the reason after kSettingsFileError: Ctrl+O while the test runs"},
        {log_texts::kFileNotLoadedDuringWrite, "настройки ещё записываются",
         "the reason after kSettingsFileError: Ctrl+O between a write and its re-read"},
        {log_texts::kFileNotSavedBeforeRead, "настройки ещё не прочитаны",
         "the reason after kSettingsFileError: Ctrl+S before a settings read was accepted"},
        {log_texts::kConnectionLost, "Связь с устройством потеряна: %1",
         "a test tick found the unit's port gone, once, after kReceiveError; with the port"},
        {log_texts::kConnectionRestored, "Связь восстановлена: %1",
         "the test found the lost unit again and read its settings; with the port it answered on"},
        {log_texts::kUnitSettingsChanged, "Настройки устройства изменились",
         "after kConnectionRestored: the unit holds other settings than before the test"},
    };
}

TEST(LogTexts, EachIsWordForWordWhatOperatorsKnow) {
    for (const LogTextRow& row : logTextRows()) {
        // The rows are checked in one loop, so without this trace a mismatch would not say under
        // which circumstances its text appears.
        SCOPED_TRACE(row.when);
        EXPECT_EQ(row.text, QString::fromUtf8(row.expected));
    }
}

// A text added to log_texts.h gets its row, and no text has two.
TEST(LogTexts, TheTableHoldsEveryTextOnce) {
    QFile header(QStringLiteral(ZORVIK_LOG_TEXTS_HEADER));
    // Stops here if the header cannot be read at run time; going on would count no declarations
    // and report a misleading difference in numbers.
    ASSERT_TRUE(header.open(QIODevice::ReadOnly | QIODevice::Text)) << header.fileName().toStdString();
    const QString declarations = QString::fromUtf8(header.readAll());
    // Counts by the form of the declaration, not by meaning. The \s* also spans a line break, so a
    // literal wrapped onto the line after the equals sign is counted. A constant declared another
    // way, such as a constexpr one or one without the k prefix, is not counted, and giving it a
    // row would make the numbers disagree.
    const qsizetype declared = declarations.count(
        QRegularExpression(QStringLiteral("\\bconst QString k\\w+ =\\s*QStringLiteral\\(")));
    const std::vector<LogTextRow> rows = logTextRows();
    // The table's 31 rows call for 30 matching declarations, since the form's text is not declared
    // in that header.
    EXPECT_EQ(static_cast<qsizetype>(rows.size()), declared + 1) << "the first row is Memo1's, from the form";
    QSet<QString> distinct;
    for (const LogTextRow& row : rows) {
        distinct.insert(row.text);
    }
    // The count alone would miss a forgotten row made up for by a repeated one: the total stays
    // right while the set comes out one smaller. Two constants with the same wording fail here
    // too.
    EXPECT_EQ(static_cast<std::size_t>(distinct.size()), rows.size());
}

}  // namespace
