/*
 * Checks the parsing, writing and reading of settings files, the search for repeated JSON keys,
 * the paths of fields and the comparison of two settings. Most parser cases start from the
 * hand-built validRoot(), change one thing, turn the object into bytes and compare the outcome
 * with the expected values or the full English error text. The reading tests put bytes into a file
 * first, because size limits, encodings and standard input belong to readSettingsFile().
 * validRoot() and sampleSettings() describe the same values and must be changed together.
 */
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <functional>
#include <vector>

#include "english_findings.h"
#include "json_duplicate_keys.h"
#include "settings_diff.h"
#include "settings_file.h"
#include "settings_file_reader.h"

using namespace zorvik;

namespace {

// The arrays here run by field, while the file groups values by line: range[1] = 650 is
// lines[1].range in validRoot().
UnitSettings sampleSettings() {
    UnitSettings settings;
    settings.range = {500, 650, 400, 750};
    settings.errorDuration = {30, 45, 20, 60};
    settings.shortCircuit = {3500, 3600, 3400, 3800};
    settings.frequencyCode = 10;
    settings.intervalMinutes = 5;
    settings.controlDisabled = false;
    return settings;
}

// QJsonObject keeps its keys sorted, so a line is written as errorDuration, range, shortCircuit
// whatever the order here; the markers given to spliced() rely on that.
QJsonObject lineObject(int range, int errorDuration, int shortCircuit) {
    return {{"range", range}, {"errorDuration", errorDuration}, {"shortCircuit", shortCircuit}};
}

// Written out by hand rather than by serializeSettingsFile(), so the parser is held to the documented
// layout and not merely to its own writer.
QJsonObject validRoot() {
    return {
        {"format", "zorvik-settings"},
        {"version", 1},
        {"lines", QJsonArray{lineObject(500, 30, 3500), lineObject(650, 45, 3600), lineObject(400, 20, 3400),
                             lineObject(750, 60, 3800)}},
        {"frequencyCode", 10},
        {"intervalMinutes", 5},
        {"controlDisabled", false},
        {"calibration", QJsonArray{2010, 1985, 2040, 1970}},
    };
}

// Compact output has no spaces or line breaks, which lets spliced() find its markers byte for
// byte.
QByteArray toBytes(const QJsonObject& root) {
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

using Edit = std::function<void(QJsonObject&)>;

Edit setTop(const QString& key, const QJsonValue& value) {
    return [=](QJsonObject& root) { root.insert(key, value); };
}

Edit removeTop(const QString& key) {
    return [=](QJsonObject& root) { root.remove(key); };
}

// QJson containers hand out copies, so the changed line goes back into the array and the array
// back into the root; without those two steps the edit would be lost.
Edit editLine(int index, const std::function<void(QJsonObject&)>& edit) {
    return [=](QJsonObject& root) {
        QJsonArray lines = root.value("lines").toArray();
        QJsonObject line = lines[index].toObject();
        edit(line);
        lines[index] = line;
        root.insert("lines", lines);
    };
}

Edit setLineField(int index, const QString& key, const QJsonValue& value) {
    return editLine(index, [=](QJsonObject& line) { line.insert(key, value); });
}

TEST(SettingsFile, ReadsTheDocumentedLayout) {
    const SettingsFileParse parsed = parseSettingsFile(toBytes(validRoot()));
    ASSERT_TRUE(parsed.file) << englishText(parsed.error).toStdString();
    EXPECT_FALSE(parsed.error);
    EXPECT_EQ(parsed.file->settings, sampleSettings());
    ASSERT_TRUE(parsed.file->calibration);
    EXPECT_EQ(*parsed.file->calibration, (LineWords{2010, 1985, 2040, 1970}));
}

TEST(SettingsFile, RoundTripsWithAndWithoutCalibration) {
    // The settings sit on both edges, 0 and 4096, with different numbers around them, so exchanged
    // fields or lines would show. Calibration words have a wider range, up to 65535.
    UnitSettings settings;
    settings.range = {0, 1, 4095, 4096};
    settings.errorDuration = {4096, 0, 7, 8};
    settings.shortCircuit = {9, 10, 11, 12};
    settings.frequencyCode = 100;
    settings.intervalMinutes = 4096;
    settings.controlDisabled = true;
    for (const std::optional<LineWords>& calibration :
         {std::optional<LineWords>(), std::optional<LineWords>(LineWords{0, 1, 2, 65535})}) {
        const QByteArray bytes = serializeSettingsFile({settings, calibration});
        const SettingsFileParse parsed = parseSettingsFile(bytes);
        ASSERT_TRUE(parsed.file) << englishText(parsed.error).toStdString();
        EXPECT_EQ(parsed.file->settings, settings);
        EXPECT_EQ(parsed.file->calibration, calibration);
        // Without calibration the key must be left out, not written as null.
        EXPECT_EQ(QJsonDocument::fromJson(bytes).object().contains("calibration"), calibration.has_value());
    }
}

TEST(SettingsFile, WritesTheFormatAndVersionAndEveryField) {
    const QJsonObject root =
        QJsonDocument::fromJson(serializeSettingsFile({sampleSettings(), LineWords{2010, 1985, 2040, 1970}}))
            .object();
    EXPECT_EQ(root, validRoot());
}

// The holds function checks that the edited value arrived in the parsed file, since acceptance
// alone would not reveal a value dropped or altered.
struct AcceptedCase {
    const char* name;
    Edit edit;
    std::function<bool(const SettingsFile&)> holds;
};

TEST(SettingsFile, AcceptsTheEdgesOfEveryRange) {
    // JSON has one number type, so 7.0 counts as the whole number 7; the fraction 12.5 is refused
    // in the table of rejected files.
    const std::vector<AcceptedCase> cases{
        {"setting 0", setLineField(0, "range", 0),
         [](const SettingsFile& f) { return f.settings.range[0] == 0; }},
        {"setting 4096", setLineField(3, "shortCircuit", 4096),
         [](const SettingsFile& f) { return f.settings.shortCircuit[3] == 4096; }},
        {"frequency 2", setTop("frequencyCode", 2),
         [](const SettingsFile& f) { return f.settings.frequencyCode == 2; }},
        {"frequency 100", setTop("frequencyCode", 100),
         [](const SettingsFile& f) { return f.settings.frequencyCode == 100; }},
        {"interval 4096", setTop("intervalMinutes", 4096),
         [](const SettingsFile& f) { return f.settings.intervalMinutes == 4096; }},
        {"whole number written with a point", setTop("intervalMinutes", 7.0),
         [](const SettingsFile& f) { return f.settings.intervalMinutes == 7; }},
        {"control disabled", setTop("controlDisabled", true),
         [](const SettingsFile& f) { return f.settings.controlDisabled; }},
        {"no calibration", removeTop("calibration"), [](const SettingsFile& f) { return !f.calibration; }},
    };
    for (const AcceptedCase& c : cases) {
        QJsonObject root = validRoot();
        c.edit(root);
        const SettingsFileParse parsed = parseSettingsFile(toBytes(root));
        ASSERT_TRUE(parsed.file) << c.name << ": " << englishText(parsed.error).toStdString();
        EXPECT_TRUE(c.holds(*parsed.file)) << c.name;
    }
}

struct RejectedCase {
    const char* name;
    QByteArray bytes;
    QString message;
};

QByteArray edited(const Edit& edit) {
    QJsonObject root = validRoot();
    edit(root);
    return toBytes(root);
}

TEST(SettingsFile, RejectsAnythingButACompleteKnownFile) {
    // validRoot() builds a new object at each call, so the three arrays are independent. They have
    // 3, 5 and 4 entries; the last has the number 17 in place of its third line object.
    QJsonArray threeLines = validRoot().value("lines").toArray();
    threeLines.removeLast();
    QJsonArray fiveLines = validRoot().value("lines").toArray();
    fiveLines.append(lineObject(1, 2, 3));
    QJsonArray lineNotObject = validRoot().value("lines").toArray();
    lineNotObject[2] = 17;

    // Each row has one fault, so the expected message does not depend on which check runs first.
    // The malformed text is 29 bytes long, so offset 29 is its end. 1e30 is a whole number too
    // large for an int: it must be reported as out of range, so the range has to be tested before
    // any conversion. A null value counts as a wrong kind, not as a missing field.
    const std::vector<RejectedCase> cases{
        {"malformed", "{\"format\": \"zorvik-settings\",",
         "not valid JSON: unterminated object at offset 29"},
        {"empty", "", "not valid JSON: illegal value at offset 0"},
        {"not an object", "[1, 2]", "the file must hold a JSON object"},
        {"missing format", edited(removeTop("format")), "missing field \"format\""},
        {"wrong format", edited(setTop("format", "other-settings")),
         "\"format\" must be \"zorvik-settings\", not \"other-settings\""},
        {"missing version", edited(removeTop("version")), "missing field \"version\""},
        {"wrong version", edited(setTop("version", 2)),
         "\"version\" 2 is not supported; this program reads version 1"},
        {"version as text", edited(setTop("version", "1")),
         "\"version\" \"1\" is not supported; this program reads version 1"},
        {"unknown field", edited(setTop("colour", "red")), "unknown field \"colour\""},
        {"unknown line field", edited(setLineField(2, "gain", 3)), "unknown field \"lines[2].gain\""},
        {"missing lines", edited(removeTop("lines")), "missing field \"lines\""},
        {"missing frequency", edited(removeTop("frequencyCode")), "missing field \"frequencyCode\""},
        {"missing interval", edited(removeTop("intervalMinutes")), "missing field \"intervalMinutes\""},
        {"missing control flag", edited(removeTop("controlDisabled")), "missing field \"controlDisabled\""},
        {"missing line field", edited(editLine(1, [](QJsonObject& line) { line.remove("shortCircuit"); })),
         "missing field \"lines[1].shortCircuit\""},
        {"value 4097", edited(setLineField(0, "range", 4097)), "\"lines[0].range\" is 4097, outside 0..4096"},
        {"value -1", edited(setLineField(3, "errorDuration", -1)),
         "\"lines[3].errorDuration\" is -1, outside 0..4096"},
        {"interval 4097", edited(setTop("intervalMinutes", 4097)),
         "\"intervalMinutes\" is 4097, outside 0..4096"},
        {"frequency 1", edited(setTop("frequencyCode", 1)), "\"frequencyCode\" is 1, outside 2..100"},
        {"frequency 101", edited(setTop("frequencyCode", 101)), "\"frequencyCode\" is 101, outside 2..100"},
        {"huge number", edited(setTop("intervalMinutes", 1e30)),
         "\"intervalMinutes\" is 1e+30, outside 0..4096"},
        {"fraction", edited(setLineField(1, "range", 12.5)),
         "\"lines[1].range\" must be a whole number, not 12.5"},
        {"number as text", edited(setTop("frequencyCode", "10")),
         "\"frequencyCode\" must be a whole number, not \"10\""},
        {"null", edited(setLineField(0, "shortCircuit", QJsonValue::Null)),
         "\"lines[0].shortCircuit\" must be a whole number, not null"},
        {"three lines", edited(setTop("lines", threeLines)),
         "\"lines\" has 3 entries; it must have exactly 4, one per line"},
        {"five lines", edited(setTop("lines", fiveLines)),
         "\"lines\" has 5 entries; it must have exactly 4, one per line"},
        {"lines not an array", edited(setTop("lines", QJsonObject())),
         "\"lines\" must be an array of 4 line objects, not an object"},
        {"line not an object", edited(setTop("lines", lineNotObject)),
         "\"lines[2]\" must be an object, not 17"},
        {"control flag as number", edited(setTop("controlDisabled", 0)),
         "\"controlDisabled\" must be true or false, not 0"},
        {"control flag as text", edited(setTop("controlDisabled", "false")),
         "\"controlDisabled\" must be true or false, not \"false\""},
        {"three calibration values", edited(setTop("calibration", QJsonArray{1, 2, 3})),
         "\"calibration\" must list 4 values, one per line"},
        {"calibration beyond a word", edited(setTop("calibration", QJsonArray{1, 2, 3, 65536})),
         "\"calibration[3]\" is 65536, outside 0..65535"},
    };
    for (const RejectedCase& c : cases) {
        const SettingsFileParse parsed = parseSettingsFile(c.bytes);
        EXPECT_FALSE(parsed.file) << c.name;
        EXPECT_EQ(englishText(parsed.error), c.message) << c.name;
    }
}

// Settings kept as read take any word the unit may hold; a file for the fields keeps refusing them.
TEST(SettingsFile, TakesTheUnitsWordsOnlyWhenReadAsTheyWere) {
    struct Case {
        const char* name;
        Edit edit;
        // The error when the values must be editable, and when they are as read (empty: accepted).
        QString editable;
        QString asRead;
    };
    // The rows sit around three limits: 5000 is past 4096 but fits a 16-bit word, 65535 is the
    // last word and 65536 the first number too large; for the frequency code, 255 fits a byte and
    // 256 does not. Rows refused both ways expect two messages, each naming the range that
    // applied.
    const std::vector<Case> cases{
        {"range 5000", setLineField(1, "range", 5000), "\"lines[1].range\" is 5000, outside 0..4096", ""},
        {"a word 65535", setLineField(3, "shortCircuit", 65535),
         "\"lines[3].shortCircuit\" is 65535, outside 0..4096", ""},
        {"past a word", setLineField(0, "errorDuration", 65536),
         "\"lines[0].errorDuration\" is 65536, outside 0..4096",
         "\"lines[0].errorDuration\" is 65536, outside 0..65535"},
        {"interval 65535", setTop("intervalMinutes", 65535), "\"intervalMinutes\" is 65535, outside 0..4096",
         ""},
        {"frequency 0", setTop("frequencyCode", 0), "\"frequencyCode\" is 0, outside 2..100", ""},
        {"frequency 150", setTop("frequencyCode", 150), "\"frequencyCode\" is 150, outside 2..100", ""},
        {"frequency 255", setTop("frequencyCode", 255), "\"frequencyCode\" is 255, outside 2..100", ""},
        {"past a byte", setTop("frequencyCode", 256), "\"frequencyCode\" is 256, outside 2..100",
         "\"frequencyCode\" is 256, outside 0..255"},
        {"negative", setLineField(2, "range", -1), "\"lines[2].range\" is -1, outside 0..4096",
         "\"lines[2].range\" is -1, outside 0..65535"},
    };
    for (const Case& c : cases) {
        QJsonObject root = validRoot();
        c.edit(root);
        const SettingsFileParse editable = parseSettingsFile(toBytes(root));
        EXPECT_FALSE(editable.file) << c.name;
        EXPECT_EQ(englishText(editable.error), c.editable) << c.name;
        const SettingsFileParse asRead = parseSettingsFile(toBytes(root), SettingsLimits::Unit);
        // One column serves both outcomes: an empty asRead means that a file is expected and that
        // the error text is empty as well.
        EXPECT_EQ(asRead.file.has_value(), c.asRead.isEmpty()) << c.name;
        EXPECT_EQ(englishText(asRead.error), c.asRead) << c.name;
        if (asRead.file) {
            // Acceptance is not enough: the values must come back exactly as in the edited JSON,
            // 5000 still being 5000 and not clamped to 4096.
            EXPECT_EQ(settingsJson(asRead.file->settings).value("lines"), root.value("lines")) << c.name;
            EXPECT_EQ(asRead.file->settings.frequencyCode, root.value("frequencyCode").toInt()) << c.name;
            EXPECT_EQ(asRead.file->settings.intervalMinutes, root.value("intervalMinutes").toInt()) << c.name;
        }
    }
}

// A valid file with `extra` spliced in right after the opening brace of the object that `marker` opens.
QByteArray spliced(const QByteArray& marker, const QByteArray& extra) {
    // A QJsonObject cannot hold one key twice, so the repeated field has to be put in as text. The
    // insertion lands right behind the marker, at its first occurrence.
    QByteArray bytes = toBytes(validRoot());
    const qsizetype at = bytes.indexOf(marker);
    EXPECT_GE(at, 0) << marker.constData();
    return bytes.insert(at + marker.size(), extra);
}

TEST(SettingsFile, RejectsAFieldGivenTwiceAtAnyLevel) {
    const std::vector<RejectedCase> cases{
        {"top level, the last one valid", spliced("{", R"("intervalMinutes":99999,)"),
         "field \"intervalMinutes\" is given more than once"},
        {"in a line object", spliced(R"("lines":[{"errorDuration":30,)", R"("range":1,)"),
         "field \"lines[0].range\" is given more than once"},
        {"in the last line object", spliced(R"({"errorDuration":60,)", R"("shortCircuit":0,)"),
         "field \"lines[3].shortCircuit\" is given more than once"},
        {"spelt with an escape", spliced("{", R"("interval\u004dinutes":5,)"),
         "field \"intervalMinutes\" is given more than once"},
        {"the whole lines array twice", spliced("{", R"("lines":[],)"),
         "field \"lines\" is given more than once"},
    };
    for (const RejectedCase& c : cases) {
        const SettingsFileParse parsed = parseSettingsFile(c.bytes);
        EXPECT_FALSE(parsed.file) << c.name;
        EXPECT_EQ(englishText(parsed.error), c.message) << c.name;
    }
}

struct DuplicateCase {
    const char* json;
    std::optional<QString> path;
};

TEST(JsonDuplicateKeys, FindsTheFirstKeyGivenTwiceInOneObject) {
    const std::vector<DuplicateCase> cases{
        {R"({"a":1,"a":2})", "a"},
        {R"({"a":1,"b":{"a":2},"c":[{"a":3}]})", std::nullopt},
        {R"({"l":[{"x":1},{"x":1,"x":2}]})", "l[1].x"},
        {R"({"calibration":{"v":1,"v":2}})", "calibration.v"},
        {R"([{"a":1},[{"b":1,"b":2}]])", "[1][0].b"},
        {R"({"a\u0062":1,"ab":2})", "ab"},
        {"{\"\\ud83d\\ude00\":1,\"\xF0\x9F\x98\x80\":2}", QString::fromUtf8("\xF0\x9F\x98\x80")},
        {R"({"s":"\"a\":1,{","a":1,"t":"}"})", std::nullopt},
        {R"({"a\\":1,"a":2})", std::nullopt},
        {R"({"a\"":1,"a":2,"a\"":3})", "a\""},
        {R"({"a":[{"b":1}],"a":2})", "a"},
        {R"({"k":"k","v":"k"})", std::nullopt},
        {R"({"a":{},"b":[],"c":"}","c":0})", "c"},
        {"", std::nullopt},
    };
    for (const DuplicateCase& c : cases) {
        EXPECT_EQ(firstDuplicateKey(QByteArray(c.json)), c.path) << c.json;
    }
}

TEST(JsonDuplicateKeys, StopsSafelyOnBrokenText) {
    // A repeat that comes before the break is still found, as in the first row. Elsewhere the text
    // ends inside a key, has an escape JSON does not know, closes more than was opened, or has
    // strings outside an object, and the expected answer is no repeat. After a surplus closing
    // bracket the later object is not searched, although it repeats a.
    const std::vector<DuplicateCase> cases{
        {R"({"a":1,"a":2,)", "a"},
        {R"({"a":1,"a)", std::nullopt},
        {R"({"a\)", std::nullopt},
        {R"({"a\u00)", std::nullopt},
        {R"({"a\uzzzz":1,"a\uzzzz":2})", std::nullopt},
        {R"({"a\q":1,"a\q":2})", std::nullopt},
        {"}}]]{\"a\":1,\"a\":2}", std::nullopt},
        {R"({"a":1}}{"a":2,"a":3})", std::nullopt},
        {R"("a","a")", std::nullopt},
    };
    for (const DuplicateCase& c : cases) {
        EXPECT_EQ(firstDuplicateKey(QByteArray(c.json)), c.path) << c.json;
    }
    // A scan that called itself for each level could use up the stack here. The input takes 20000
    // + 13 bytes, well within the 64 KiB allowed for a settings file, so the size limit does not
    // keep such depth out. The expected path is [0] 20000 times, then .a, or 60002 characters.
    constexpr int kDepth = 20000;
    EXPECT_EQ(firstDuplicateKey(QByteArray(kDepth, '[') + R"({"a":1,"a":2})"),
              QString("[0]").repeated(kDepth) + ".a");
}

// A valid file padded with trailing spaces to `size` bytes.
QByteArray paddedTo(qint64 size) {
    // JSON allows white space after the closing brace, so the result stays valid when padded; size
    // must not be below that of the unpadded file.
    QByteArray bytes = toBytes(validRoot());
    return bytes + QByteArray(size - bytes.size(), ' ');
}

class SettingsFileReading : public ::testing::Test {
protected:
    // Each call writes the same settings.json, and WriteOnly truncates it, so no bytes of an
    // earlier case remain. The QFile is closed when the function returns, which flushes the
    // contents before the caller opens the path.
    QString fileWith(const QByteArray& contents) {
        const QString path = m_dir.filePath(QStringLiteral("settings.json"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_EQ(file.write(contents), contents.size());
        return path;
    }

    QTemporaryDir m_dir;
};

TEST_F(SettingsFileReading, TakesAFileUpToTheLimitAndRefusesOneByteMore) {
    const SettingsFileParse atLimit = readSettingsFile(fileWith(paddedTo(kMaxSettingsFileSize)));
    ASSERT_TRUE(atLimit.file) << englishText(atLimit.error).toStdString();
    EXPECT_EQ(atLimit.file->settings, sampleSettings());

    const SettingsFileParse beyond = readSettingsFile(fileWith(paddedTo(kMaxSettingsFileSize + 1)));
    EXPECT_FALSE(beyond.file);
    EXPECT_EQ(englishText(beyond.error), "larger than 64 KiB; no settings file is that large");
}

TEST_F(SettingsFileReading, RefusesEndlessDevicesAndNamesWhatCannotBeRead) {
    // These devices have no end and report no useful size, so a check of the file size would miss
    // them; the reader must stop by counting the bytes it takes.
    for (const char* endless : {"/dev/zero", "/dev/urandom"}) {
        const SettingsFileParse parsed = readSettingsFile(QString::fromLatin1(endless));
        EXPECT_FALSE(parsed.file) << endless;
        EXPECT_EQ(englishText(parsed.error), "larger than 64 KiB; no settings file is that large") << endless;
    }
    const SettingsFileParse missing = readSettingsFile(m_dir.filePath(QStringLiteral("none.json")));
    EXPECT_EQ(englishText(missing.error), "cannot read: No such file or directory");
    const SettingsFileParse folder = readSettingsFile(m_dir.path());
    EXPECT_EQ(folder.error.kind, SettingsFileError::Kind::CannotRead)
        << englishText(folder.error).toStdString();
    // The value 1 is wrong for format as well, yet the repeat is reported: that check comes before
    // the checks of the fields.
    const SettingsFileParse duplicate = readSettingsFile(fileWith(R"({"format":1,"format":2})"));
    EXPECT_EQ(englishText(duplicate.error), "field \"format\" is given more than once");
}

TEST_F(SettingsFileReading, TakesNoMoreThanTheLimitAndOneByteFromStandardInput) {
    const QString path = fileWith(QByteArray(1024 * 1024, ' '));
    const int input = ::open(path.toLocal8Bit().constData(), O_RDONLY);
    ASSERT_GE(input, 0);
    // The real standard input is kept as a duplicate, since dup2() closes the descriptor it
    // replaces; it is put back after the measurement so that later tests find it unchanged.
    const int savedStdin = ::dup(STDIN_FILENO);
    ASSERT_EQ(::dup2(input, STDIN_FILENO), STDIN_FILENO);

    const SettingsFileParse parsed = readSettingsFile(QStringLiteral("-"));
    // The position must be taken while descriptor 0 still refers to the test file. It counts the
    // bytes fetched from the file, including those a buffer would read ahead.
    const off_t consumed = ::lseek(STDIN_FILENO, 0, SEEK_CUR);

    ::dup2(savedStdin, STDIN_FILENO);
    ::close(savedStdin);
    ::close(input);
    EXPECT_EQ(englishText(parsed.error), "larger than 64 KiB; no settings file is that large");
    EXPECT_EQ(consumed, kMaxSettingsFileSize + 1);
}

// A file saved in `encoding`, its byte order mark first.
QByteArray encodedWithMark(const QByteArray& utf8, QStringConverter::Encoding encoding) {
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    return encoder.encode(QString::fromUtf8(utf8));
}

// `zorvik-cli read --json > unit.json` in Windows PowerShell 5.1 stores UTF-16LE with a mark and CR LF;
// Notepad saves UTF-8 with a mark.
TEST_F(SettingsFileReading, TakesTheFileAsWindowsToolsSaveIt) {
    const QByteArray utf8 = QJsonDocument(validRoot()).toJson(QJsonDocument::Indented);
    QByteArray crlf = utf8;
    crlf.replace("\n", "\r\n");
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const std::vector<Case> cases{
        {"UTF-8", utf8},
        {"UTF-8 with its mark", encodedWithMark(utf8, QStringConverter::Utf8)},
        {"UTF-8 with CR LF", crlf},
        {"UTF-16LE with its mark and CR LF", encodedWithMark(crlf, QStringConverter::Utf16LE)},
        {"UTF-16BE with its mark", encodedWithMark(utf8, QStringConverter::Utf16BE)},
    };
    for (const Case& c : cases) {
        const SettingsFileParse parsed = readSettingsFile(fileWith(c.bytes));
        ASSERT_TRUE(parsed.file) << c.name << ": " << englishText(parsed.error).toStdString();
        EXPECT_EQ(parsed.file->settings, sampleSettings()) << c.name;
        EXPECT_EQ(parsed.file->calibration, (LineWords{2010, 1985, 2040, 1970})) << c.name;
    }

    // Dropping one byte leaves half a UTF-16 unit. The lost byte belongs to the line feed after
    // the closing brace, so the JSON itself is whole, and the file must be refused all the same.
    const SettingsFileParse cutShort =
        readSettingsFile(fileWith(encodedWithMark(crlf, QStringConverter::Utf16LE).chopped(1)));
    EXPECT_FALSE(cutShort.file);
    EXPECT_EQ(cutShort.error.kind, SettingsFileError::Kind::CutShort);
    for (const QByteArray& markAlone : {QByteArray("\xFF\xFE"), QByteArray("\xEF\xBB\xBF")}) {
        const SettingsFileParse empty = readSettingsFile(fileWith(markAlone));
        EXPECT_FALSE(empty.file);
        EXPECT_EQ(englishText(empty.error), englishText(readSettingsFile(fileWith(QByteArray())).error))
            << "as an empty file";
    }
}

TEST(SettingsFieldNames, PlaceEachFieldInTheFile) {
    EXPECT_EQ(settingsFieldPath(SettingsField::Range, 1), "lines[0].range");
    EXPECT_EQ(settingsFieldPath(SettingsField::ShortCircuit, 4), "lines[3].shortCircuit");
    EXPECT_EQ(settingsFieldPath(SettingsField::ErrorDuration, 2), "lines[1].errorDuration");
    EXPECT_EQ(settingsFieldPath(SettingsField::FrequencyCode), "frequencyCode");
    EXPECT_EQ(settingsFieldPath(SettingsField::IntervalMinutes), "intervalMinutes");
    EXPECT_EQ(settingsFieldPath(SettingsField::ControlDisabled), "controlDisabled");
}

TEST(SettingsDiff, EqualSettingsDifferNowhere) {
    EXPECT_TRUE(compareSettings(sampleSettings(), sampleSettings()).empty());
}

TEST(SettingsDiff, ListsEveryDifferingFieldWithBothValues) {
    const UnitSettings written = sampleSettings();
    UnitSettings held = written;
    held.range[1] = 651;
    held.shortCircuit[3] = 0;
    held.errorDuration[0] = 4096;
    held.frequencyCode = 11;
    held.intervalMinutes = 9;
    held.controlDisabled = true;

    const std::vector<SettingDifference> expected{
        {SettingsField::ErrorDuration, 1, 30, 4096}, {SettingsField::Range, 2, 650, 651},
        {SettingsField::ShortCircuit, 4, 3800, 0},   {SettingsField::FrequencyCode, 0, 10, 11},
        {SettingsField::IntervalMinutes, 0, 5, 9},   {SettingsField::ControlDisabled, 0, 0, 1},
    };
    EXPECT_EQ(compareSettings(written, held), expected);
}

TEST(SettingsDiff, OnlyTheIntervalWhenThatIsAllThatDiffers) {
    UnitSettings held = sampleSettings();
    held.intervalMinutes = 6;
    const std::vector<SettingDifference> expected{{SettingsField::IntervalMinutes, 0, 5, 6}};
    EXPECT_EQ(compareSettings(sampleSettings(), held), expected);
}

}  // namespace
