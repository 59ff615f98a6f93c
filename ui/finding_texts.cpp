/*
 * Turns the errors found in settings files and recordings into Russian sentences for the operator.
 * The kind or reason of an error picks the sentence and decides which of its other fields are
 * read. The wordings nest: a recording issue can hold a note error, and a note error can hold a
 * JSON error or a settings file error, so recordingIssueReason reaches settingsFileErrorText
 * through noteText. recordingIssueText adds the line number on top of the reason.
 */
#include "finding_texts.h"

#include <QJsonArray>

#include "review_chart.h"
#include "settings_file.h"
#include "tick_status_word.h"

using namespace zorvik;

namespace {

// A value as the file holds it; arrays and objects by what they are.
QString describe(const QJsonValue& value) {
    // A spelling from spelledJsonValue is taken as it is. Without one, an array or object is named
    // by its type, and whatever is neither reads "ничего".
    if (const std::optional<QString> spelled = spelledJsonValue(value)) {
        return *spelled;
    }
    return value.isArray()    ? QStringLiteral("массив")
           : value.isObject() ? QStringLiteral("объект")
                              : QStringLiteral("ничего");
}

QString jsonErrorWords(QJsonParseError::ParseError error) {
    switch (error) {
        // NoError has no words and falls out to the empty string. The switch has no default, so a
        // compiler that warns about unhandled enumerators can point out a parse error without a
        // sentence.
        case QJsonParseError::NoError:
            break;
        case QJsonParseError::UnterminatedObject:
            return QStringLiteral("объект не закрыт");
        case QJsonParseError::MissingNameSeparator:
            return QStringLiteral("нет двоеточия после имени");
        case QJsonParseError::UnterminatedArray:
            return QStringLiteral("массив не закрыт");
        case QJsonParseError::MissingValueSeparator:
            return QStringLiteral("нет запятой между значениями");
        case QJsonParseError::IllegalValue:
            return QStringLiteral("недопустимое значение");
        case QJsonParseError::TerminationByNumber:
            return QStringLiteral("текст обрывается на числе");
        case QJsonParseError::IllegalNumber:
            return QStringLiteral("недопустимое число");
        case QJsonParseError::IllegalEscapeSequence:
            return QStringLiteral("недопустимая escape-последовательность");
        case QJsonParseError::IllegalUTF8String:
            return QStringLiteral("недопустимый UTF-8");
        case QJsonParseError::UnterminatedString:
            return QStringLiteral("текст в кавычках не закрыт");
        case QJsonParseError::MissingObject:
            return QStringLiteral("ожидался объект");
        case QJsonParseError::DeepNesting:
            return QStringLiteral("слишком глубокая вложенность");
        case QJsonParseError::DocumentTooLarge:
            return QStringLiteral("слишком большой документ");
        case QJsonParseError::GarbageAtEnd:
            return QStringLiteral("лишний текст в конце");
    }
    return {};
}

// The text has no prefix saying which note it is about; the callers put that in front. The key is
// read just for the kinds that concern one entry of the note.
QString noteText(const NoteError& error) {
    switch (error.kind) {
        case NoteError::Kind::None:
            break;
        case NoteError::Kind::NotJson:
            // No position is given here, unlike in the settings file wording of the same parse
            // errors.
            return QStringLiteral("не JSON: %1").arg(jsonErrorWords(error.json.error));
        case NoteError::Kind::NotJsonObject:
            return QStringLiteral("не объект JSON");
        case NoteError::Kind::NotText:
            return QStringLiteral("\"%1\" нет или это не текст").arg(error.key);
        case NoteError::Kind::NeitherObjectNorNull:
            return QStringLiteral("\"%1\" нет или это не объект и не null").arg(error.key);
        case NoteError::Kind::NotObject:
            return QStringLiteral("\"%1\" — не объект").arg(error.key);
        case NoteError::Kind::BadSettings:
            // The settings error is worded in full and set behind the key that held it: for a key
            // "x" whose settings are no object, the result is "x" in quotes, a colon and "в файле
            // должен быть объект JSON". Passing both strings to one arg call fills the places in a
            // single pass, so a "%2" inside the key stays as text. Chained calls would replace it.
            return QStringLiteral("\"%1\": %2").arg(error.key, settingsFileErrorText(error.settings));
    }
    return {};
}

// What the path names when it is no file to read.
QString kindWords(FileKind kind) {
    switch (kind) {
        case FileKind::Missing:
            return QStringLiteral("нет такого файла");
        case FileKind::Folder:
            return QStringLiteral("это папка, а не файл");
        case FileKind::Pipe:
            return QStringLiteral("это канал (FIFO), а не обычный файл");
        case FileKind::Socket:
            return QStringLiteral("это сокет, а не обычный файл");
        case FileKind::Device:
        case FileKind::Regular:
        case FileKind::Unknown:
            break;
    }
    return QStringLiteral("это устройство, а не обычный файл");
}

// A column as the window names what it holds: "линия2", "калибровка1".
QString columnWords(int column) {
    // Columns count from 0, and each group ends where the next one begins, so these two tests rely
    // on the column order: lines, then calibrations, then the over-limit column. The number shown
    // counts from 1: kLine1Column + 1 reads "линия2". Moving a column between the groups would
    // give it a wrong name here.
    if (column >= kLine1Column && column < kCalibration1Column) {
        return QStringLiteral("линия%1").arg(column - kLine1Column + 1);
    }
    if (column >= kCalibration1Column && column < kOverLimitColumn) {
        return QStringLiteral("калибровка%1").arg(column - kCalibration1Column + 1);
    }
    switch (column) {
        case kTimeColumn:
            return QStringLiteral("время");
        case kSampleColumn:
            return QStringLiteral("номер точки");
        case kStatusColumn:
            return QStringLiteral("состояние");
        case kOverLimitColumn:
            return QStringLiteral("линии выше предела");
        case kComputedChecksumColumn:
            return QStringLiteral("вычисленная контрольная сумма");
        case kReceivedChecksumColumn:
            return QStringLiteral("принятая контрольная сумма");
        case kNoteColumn:
            return QStringLiteral("примечание");
        default:
            break;
    }
    // A column without a name is shown by its place counted from 1, so column 20 reads "столбец
    // 21". This gives an answer for numbers beyond the known columns too.
    return QStringLiteral("столбец %1").arg(column + 1);
}

}  // namespace

QString settingsFileErrorText(const SettingsFileError& error) {
    using Kind = SettingsFileError::Kind;
    // The meaning of max changes with the kind: a size in bytes for TooLarge, the version the
    // program reads for UnsupportedVersion, the upper bound for OutOfRange, and a number of
    // entries for the array and list kinds. Code that fills in an error has to follow the same
    // reading.
    switch (error.kind) {
        case Kind::None:
            break;
        case Kind::CannotRead:
            return QStringLiteral("не удалось прочитать файл: %1").arg(error.systemReason);
        case Kind::TooLarge:
            // The limit is held in bytes and shown in KiB: 65536 reads as 64.
            return QStringLiteral("больше %1 КиБ: файл настроек не бывает таким большим")
                .arg(error.max / 1024);
        case Kind::CutShort:
            // UTF-16 is made of two-byte units, so an odd number of bytes means the last unit is
            // incomplete.
            return QStringLiteral("файл обрезан: в тексте UTF-16 нечётное число байтов");
        case Kind::NotJson:
            // The arg call that takes several values at once accepts strings only, hence
            // QString::number here and in the sentences below.
            return QStringLiteral("не JSON: %1, позиция %2")
                .arg(jsonErrorWords(error.json.error), QString::number(error.json.offset));
        case Kind::NotJsonObject:
            return QStringLiteral("в файле должен быть объект JSON");
        case Kind::FieldTwice:
            return QStringLiteral("поле \"%1\" задано больше одного раза").arg(error.field);
        case Kind::UnknownField:
            return QStringLiteral("неизвестное поле \"%1\"").arg(error.field);
        case Kind::MissingField:
            return QStringLiteral("нет поля \"%1\"").arg(error.field);
        case Kind::WrongFormat:
            return QStringLiteral("\"%1\" = %2, нужно \"%3\"")
                .arg(error.field, describe(error.value), kSettingsFileFormat);
        case Kind::UnsupportedVersion:
            return QStringLiteral("\"%1\" = %2 не поддерживается, программа читает версию %3")
                .arg(error.field, describe(error.value), QString::number(error.max));
        case Kind::NotWholeNumber:
            return QStringLiteral("\"%1\" = %2, нужно целое число").arg(error.field, describe(error.value));
        case Kind::OutOfRange:
            return QStringLiteral("\"%1\" = %2, вне %3..%4")
                .arg(error.field, describe(error.value), QString::number(error.min),
                     QString::number(error.max));
        case Kind::NotTrueOrFalse:
            return QStringLiteral("\"%1\" = %2, нужно true или false")
                .arg(error.field, describe(error.value));
        case Kind::NotObject:
            return QStringLiteral("\"%1\" = %2, нужен объект").arg(error.field, describe(error.value));
        case Kind::LinesNotArray:
            return QStringLiteral("\"%1\" = %2, нужен массив из %3 объектов линий")
                .arg(error.field, describe(error.value), QString::number(error.max));
        case Kind::WrongEntryCount:
            // The value is the whole array, and its size is the count that was found: three
            // entries with a max of 4 read "записей: 3, нужно ровно 4".
            return QStringLiteral("в \"%1\" записей: %2, нужно ровно %3, по одной на линию")
                .arg(error.field, QString::number(error.value.toArray().size()), QString::number(error.max));
        case Kind::CalibrationNotList:
            return QStringLiteral("\"%1\" — нужен список из %2 значений, по одному на линию")
                .arg(error.field, QString::number(error.max));
        case Kind::NotBackup:
            return QStringLiteral("нет \"%1\" (что было в блоке до записи): это не резервная копия")
                .arg(error.field);
    }
    return {};
}

QString recordingIssueReason(const RecordingIssue& issue) {
    using Reason = RecordingIssue::Reason;
    // Both words are made before the reason is known. columnWords has an answer for any number, so
    // this also works for reasons that concern no column and leave the word unused.
    const QString column = columnWords(issue.column);
    const QString status = tickStatusWord(issue.status);
    switch (issue.reason) {
        case Reason::NotRegular:
            return kindWords(issue.file);
        case Reason::CannotOpen:
            // The system's words are the whole reason here, with nothing put in front.
            return issue.systemReason;
        case Reason::NotRecording:
            return QStringLiteral("первая строка — не заголовок записи теста");
        case Reason::EmptyFile:
            return QStringLiteral("файл пуст");
        case Reason::CutShort:
            return QStringLiteral("оборвана (нет конца строки), пропущена");
        case Reason::TextAfterQuote:
            // The quote errors give the column by number and not by name: column 0 reads "столбец
            // 1".
            return QStringLiteral("столбец %1: текст после закрывающей кавычки").arg(issue.column + 1);
        case Reason::QuoteNotClosed:
            return QStringLiteral("столбец %1: кавычка не закрыта").arg(issue.column + 1);
        case Reason::ColumnCount:
            // Chained arg calls are enough here, since a number put in first cannot contain a
            // place marker.
            return QStringLiteral("столбцов: %1, нужно %2").arg(issue.columns).arg(kRecordingColumns);
        case Reason::NotWholeNumber:
            return QStringLiteral("%1 = \"%2\", не целое число").arg(column, issue.text);
        case Reason::NotNumber:
            return QStringLiteral("%1 = \"%2\", не число").arg(column, issue.text);
        case Reason::OutOfRange:
            // The lower bound is written into the sentence as 0, so this reason fits only columns
            // whose range starts there. The settings wording takes its lower bound from the error.
            return QStringLiteral("%1 = %2, вне 0..%3").arg(column, issue.text, QString::number(issue.max));
        case Reason::BadTime:
            // The time format is spelled out in the text, so a change to the format that is
            // accepted must be repeated here.
            return QStringLiteral("%1 = \"%2\", нужно yyyy-MM-ddTHH:mm:ss.zzz±hh:mm").arg(column, issue.text);
        case Reason::UnknownStatus:
            return QStringLiteral("%1 = \"%2\", нужно одно из: %3")
                .arg(column, issue.text, QString::fromStdString(tickStatusNames()));
        case Reason::BadOverLimit:
            return QStringLiteral("%1 = \"%2\", нужны номера линий 1..%3 по возрастанию через пробел")
                .arg(column, issue.text, QString::number(kLineCount));
        case Reason::NoLineOverLimit:
            return QStringLiteral("состояние «%1», но не названо ни одной линии").arg(status);
        case Reason::OverLimitLines:
            return QStringLiteral("линии выше предела при состоянии «%1»").arg(status);
        case Reason::LevelMissing:
            // The number of levels is a word in this sentence, while BadOverLimit inserts
            // kLineCount. A change of that count means editing this text by hand.
            return QStringLiteral("%1 пуста; при состоянии «%2» в строке все четыре уровня")
                .arg(column, status);
        case Reason::Checksums:
            return QStringLiteral("контрольные суммы при состоянии «%1»").arg(status);
        case Reason::NoFacts:
            return QStringLiteral("в примечании первой строки нет сведений о тесте");
        case Reason::BadFacts:
            // Both note reasons share noteText and differ in the words in front, which tell the
            // operator whether the test's facts or a device's return could not be read.
            return QStringLiteral("сведения о тесте в примечании: %1").arg(noteText(issue.note));
        case Reason::StrayNote:
            return QStringLiteral("примечание не в первой строке, не учтено");
        case Reason::BadReturn:
            return QStringLiteral("примечание о возвращении устройства: %1").arg(noteText(issue.note));
        case Reason::ClockBack:
            // The earlier time and its line come first, then the time of the row at issue. That
            // row's own number is not part of this text; recordingIssueText puts it in front.
            return QStringLiteral("часы ушли назад: с %1 (строка %2) на %3, строка сохранена")
                .arg(recordedTimeText(issue.before), QString::number(issue.beforeLine),
                     recordedTimeText(issue.time));
    }
    return {};
}

QString recordingIssueText(const RecordingIssue& issue) {
    const QString reason = recordingIssueReason(issue);
    return issue.line > 0 ? QStringLiteral("строка %1: %2").arg(issue.line).arg(reason) : reason;
}
