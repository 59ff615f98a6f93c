#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "qt_printers.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "english_issues.h"
#include "recording_reader.h"
#include "recording_samples.h"
#include "test_recorder.h"

using namespace zorvik;

namespace {

// Written by hand, not by the writer, so that the reader is held to the documented layout.
const std::string kHeader =
    "time,sample,status,line1,line2,line3,line4,calibration1,calibration2,calibration3,calibration4,"
    "over_limit,computed_checksum,received_checksum,note\n";
// The first row carries the test's facts as JSON in its note, with the quotes doubled as CSV asks.
// Rows put after it can be broken at will without touching the facts. The null settings are valid
// and mean that none were read.
const std::string kFirstRow =
    "2026-12-14T12:00:00.000+01:00,0,measured,100,200,300,400,1000,1100,1200,1300,,,,"
    R"("{""port"":""/dev/ttyUSB0"",""programVersion"":""1.0.0"",""settings"":null}")"
    "\n";
// Sample 2 leaves number 1 free for a row put in between, and the time, ten seconds after the
// first row, leaves room for one at 12:00:05. The words sit on the edges of their ranges: 4095 and
// 0 for levels, 65535 and 0 for calibration.
const std::string kLastRow =
    "2026-12-14T12:00:10.000+01:00,2,measured,4095,0,300,400,65535,0,1200,1300,,,,\n";

// Line 3's fields after the time, with the time of 12:00:05 (between the rows around it).
std::string row3(const std::string& afterTime) {
    // The comma after the time is part of the prefix. A row written with semicolons therefore
    // splits into just two columns here: the time, and all the rest as one cell.
    return "2026-12-14T12:00:05.000+01:00," + afterTime + "\n";
}

// Sample numbers stand for the rows in the expectations: {0, 2} says that the row between the good
// ones was dropped, {0, 1, 2} that it was kept, and both check the order too.
std::vector<int> samplesOf(const std::vector<RecordedTick>& ticks) {
    std::vector<int> samples;
    for (const RecordedTick& tick : ticks) {
        samples.push_back(tick.sample);
    }
    return samples;
}

// Reads the bytes through a QIODevice, without a file. The QBuffer works on `data` by pointer, so
// the array is declared first and outlives it.
Recording loadBytes(const std::string& bytes) {
    QByteArray data = QByteArray::fromStdString(bytes);
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return loadRecording(buffer);
}

// `text` as a Windows tool saves it in `encoding`: its byte order mark first, each "\n" a "\r\n".
std::string savedOnWindows(std::string text, QStringConverter::Encoding encoding) {
    // The insert moves the "\n" one place on, so the step of 2 passes both characters. With
    // "a\nb", the break is found at 1, the text becomes "a\r\nb" and the search goes on at 3. A
    // step of 1 would find the same "\n" again and never end.
    for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; at += 2) {
        text.insert(at, 1, '\r');
    }
    // The encoder writes the mark before the first text it encodes, so the whole text goes through
    // in a single call.
    QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
    return QByteArray(encoder.encode(QString::fromStdString(text))).toStdString();
}

// `count` is in bytes, not characters, so it can cut UTF-16 text in the middle of a code unit. It
// must not exceed the size, as the subtraction is unsigned.
std::string chopped(const std::string& bytes, std::size_t count) {
    return bytes.substr(0, bytes.size() - count);
}

// Three outcomes can be described: no fragment and kept for a good row, a fragment and not kept
// for a skipped one, and a fragment and kept for a row that is read but remarked on.
struct RowCase {
    const char* name;
    // The whole line with its "\n", so that a case can also bring a time of its own instead of the
    // one from row3.
    std::string line3;
    // What is expected of line 3's issue; the row is kept when `kept` says so.
    const char* fragment;
    // Most cases are skipped rows, so only the kept ones need to say so.
    bool kept = false;
};

// Each case sits between two good rows, which shows both that the reader names the bad line and
// that it picks up again at the next one.
TEST(RecordingReader, ReportsEachBadRowByItsLineAndKeepsTheGoodOnes) {
    // A level's range depends on whether over_limit names its line. With "2" in that column, line2
    // may hold any 16-bit word, so 65535 passes and 65536 does not, while 5000 on line1 still
    // breaks 0..4095. Columns are counted by commas: the time and ten values make 11, and four
    // more commas make 15. Times are compared as instants: 12:00:05+02:00 is 10:00:05 UTC, before
    // the 11:00:00 UTC of the row above it.
    const std::vector<RowCase> cases{
        {"a column missing", row3("1,measured,1,2,3,4,5,6,7,8,,,"), "line 3: 14 columns, not 15"},
        {"a column too many", row3("1,measured,1,2,3,4,5,6,7,8,,,,,"), "line 3: 16 columns, not 15"},
        {"text in the sample", row3("1x,measured,1,2,3,4,5,6,7,8,,,,"),
         "line 3: sample \"1x\" is not a number"},
        {"text in a level", row3("1,measured,1,2,abc,4,5,6,7,8,,,,"), "line3 \"abc\" is not a number"},
        {"an empty level", row3("1,measured,,2,3,4,5,6,7,8,,,,"),
         "line1 is empty; measured rows hold all four levels"},
        {"an empty level over the limit", row3("1,over_limit,1,,3,4,5,6,7,8,2,,,"),
         "line2 is empty; over_limit rows hold all four levels"},
        {"the unit's word on a line over the limit", row3("1,over_limit,1,65535,3,4,5,6,7,8,2,,,"), nullptr,
         true},
        {"a word past 16 bits over the limit", row3("1,over_limit,1,65536,3,4,5,6,7,8,2,,,"),
         "line2 is 65536, outside 0..65535"},
        {"a word above 4095 on a line within the limit", row3("1,over_limit,5000,2,3,4,5,6,7,8,2,,,"),
         "line1 is 5000, outside 0..4095"},
        {"a receive error without levels", row3("1,receive_error,,,,,5,6,7,8,,,,"), nullptr, true},
        {"a checksum error without levels", row3("1,checksum_error,,,,,5,6,7,8,,12,34,"), nullptr, true},
        {"a receive error with the levels an older window kept", row3("1,receive_error,1,2,3,4,5,6,7,8,,,,"),
         nullptr, true},
        {"a receive error with text in a level", row3("1,receive_error,1,abc,3,4,5,6,7,8,,,,"),
         "line2 \"abc\" is not a number"},
        {"a negative level", row3("1,measured,-1,2,3,4,5,6,7,8,,,,"), "line1 \"-1\" is not a number"},
        {"a level above 4095", row3("1,measured,1,2,3,4096,5,6,7,8,,,,"), "line4 is 4096, outside 0..4095"},
        {"a level above 4095 on a failed row", row3("1,receive_error,1,2,3,4096,5,6,7,8,,,,"),
         "line4 is 4096, outside 0..4095"},
        {"a calibration word above 65535", row3("1,measured,1,2,3,4,5,65536,7,8,,,,"),
         "calibration2 is 65536, outside 0..65535"},
        {"a number past 32 bits", row3("99999999999,measured,1,2,3,4,5,6,7,8,,,,"),
         "sample is 99999999999, outside 0..2147483647"},
        {"a time without its offset", "2026-12-14 12:00:05.000,1,measured,1,2,3,4,5,6,7,8,,,,\n",
         "time \"2026-12-14 12:00:05.000\" is not yyyy-MM-ddTHH:mm:ss.zzz±hh:mm"},
        {"a time with seven fraction digits",
         "2026-12-14 12:00:05.1230000+01:00,1,measured,1,2,3,4,5,6,7,8,,,,\n",
         "time \"2026-12-14 12:00:05.1230000+01:00\" is not"},
        {"a time in UTC as Z", "2026-12-14T11:00:05.000Z,1,measured,1,2,3,4,5,6,7,8,,,,\n",
         "time \"2026-12-14T11:00:05.000Z\" is not"},
        {"the 30th of February", "2026-02-30T12:00:05.000+01:00,1,measured,1,2,3,4,5,6,7,8,,,,\n",
         "time \"2026-02-30T12:00:05.000+01:00\" is not"},
        {"a time before the row before", "2026-12-14T11:59:59.999+01:00,1,measured,1,2,3,4,5,6,7,8,,,,\n",
         "line 3: the clock went back from 2026-12-14T12:00:00.000+01:00 (line 2) to "
         "2026-12-14T11:59:59.999+01:00; the row is kept",
         true},
        {"a later clock time, but earlier by its offset",
         "2026-12-14T12:00:05.000+02:00,1,measured,1,2,3,4,5,6,7,8,,,,\n",
         "the clock went back from 2026-12-14T12:00:00.000+01:00 (line 2) to 2026-12-14T12:00:05.000+02:00",
         true},
        {"an unknown status", row3("1,measuring,1,2,3,4,5,6,7,8,,,,"),
         "status \"measuring\" is none of measured, over_limit, receive_error, checksum_error"},
        {"an over_limit row without lines", row3("1,over_limit,1,2,3,4,5,6,7,8,,,,"),
         "an over_limit row names no line over the limit"},
        {"over_limit lines on a measured row", row3("1,measured,1,2,3,4,5,6,7,8,2,,,"),
         "over_limit lines on a measured row"},
        {"a line 5 over the limit", row3("1,over_limit,1,2,3,4,5,6,7,8,5,,,"),
         "over_limit \"5\" is not line numbers 1..4"},
        {"lines over the limit out of order", row3("1,over_limit,1,2,3,4,5,6,7,8,3 1,,,"),
         "over_limit \"3 1\" is not line numbers 1..4"},
        {"checksums on a receive error", row3("1,receive_error,1,2,3,4,5,6,7,8,,12,34,"),
         "checksums on a receive_error row"},
        {"a checksum error without its sums", row3("1,checksum_error,1,2,3,4,5,6,7,8,,,,"),
         "computed_checksum \"\" is not a number"},
        {"a checksum above 255", row3("1,checksum_error,1,2,3,4,5,6,7,8,,12,256,"),
         "received_checksum is 256, outside 0..255"},
        {"an open quote", row3("1,measured,1,2,3,4,5,6,7,8,,,,\"{,"),
         "column 15: a quoted field is not closed"},
        {"text after a closing quote", row3("1,measured,1,2,3,4,5,6,7,8,,,,\"a\"b"),
         "column 15: text after the closing quote"},
        {"a note on a later row", row3(R"(1,measured,1,2,3,4,5,6,7,8,,,,"a, ""b"", c")"),
         "line 3: a note outside the first row, ignored", true},
        {"quoted numbers", row3(R"("1","measured","1","2","3","4","5","6","7","8","","","","")"), nullptr,
         true},
        {"whole numbers with a fraction of zeros", row3("1.0,over_limit,71.0,2.00,3,4,5.0,6,7,8,2.0,,,"),
         nullptr, true},
        {"checksums with a fraction of zeros", row3("1,checksum_error,,,,,5,6,7,8,,12.0,34.0,"), nullptr,
         true},
        {"a level with a fraction", row3("1,measured,71.5,2,3,4,5,6,7,8,,,,"),
         "line1 \"71.5\" is not a whole number"},
        {"a checksum with a fraction", row3("1,checksum_error,,,,,5,6,7,8,,12.01,34,"),
         "computed_checksum \"12.01\" is not a whole number"},
        {"a point without digits after it", row3("1,measured,71.,2,3,4,5,6,7,8,,,,"),
         "line1 \"71.\" is not a number"},
        {"a point without digits before it", row3("1,measured,.0,2,3,4,5,6,7,8,,,,"),
         "line1 \".0\" is not a number"},
        {"a line over the limit with a fraction", row3("1,over_limit,1,2,3,4,5,6,7,8,2.5,,,"),
         "over_limit \"2.5\" is not line numbers 1..4"},
        {"a row separated by semicolons in a comma file", row3("1;measured;1;2;3;4;5;6;7;8;;;;"),
         "line 3: 2 columns, not 15"},
    };
    for (const RowCase& c : cases) {
        const Recording recording = loadBytes(kHeader + kFirstRow + c.line3 + kLastRow);
        const std::vector<int> expected = c.kept ? std::vector<int>{0, 1, 2} : std::vector<int>{0, 2};
        EXPECT_EQ(samplesOf(recording.ticks), expected) << c.name;
        EXPECT_TRUE(recording.summary.facts) << c.name;
        const QStringList texts = issueTexts(recording.summary);
        // A case without a fragment expects complete silence. It has to leave the loop body here,
        // because the checks below demand exactly one issue.
        if (!c.fragment) {
            EXPECT_TRUE(texts.isEmpty()) << c.name << ": " << texts.join(" | ").toStdString();
            continue;
        }
        // Exactly one issue: a row with a defect is not reported a second time for what follows
        // from it. The ASSERT also guards the texts[0] below.
        ASSERT_EQ(texts.size(), 1) << c.name << ": " << texts.join(" | ").toStdString();
        // Checked apart from the fragment, because many fragments leave the line number out.
        EXPECT_TRUE(texts[0].startsWith("line 3: ")) << texts[0].toStdString();
        EXPECT_TRUE(texts[0].contains(QString::fromUtf8(c.fragment)))
            << c.name << ": " << texts[0].toStdString();
    }
}

// One whole file and all that is expected of it. The issues are compared by their beginnings, so a
// case can leave off an ending it does not want to pin down.
struct FileCase {
    const char* name;
    std::string bytes;
    std::vector<int> samples;
    // Each issue's text, in order.
    QStringList issues;
    // False also where no issue is raised, as for a file with the header only: without a first row
    // there are no facts to miss.
    bool facts = false;
};

// Covers what is decided above the level of a single row: whether the file is a recording at all,
// how its end is treated, and whether the first row's note yields facts.
TEST(RecordingReader, JudgesTheFileAsAWhole) {
    const QString notRecording = "not a test recording: its first line is not the recording header";
    // The literal is split after \x7f because a hex escape takes every hex digit that follows, and
    // the E of ELF is one.
    const char kElf[] =
        "\x7f"
        "ELF\x02\x01\x01\0\0\n\xff\xfe,,,\n";
    // The length is given because the bytes hold NULs: built from the pointer alone, the string
    // would end after 7 of the 16 bytes. The 1 taken off is the literal's own terminator.
    const std::string binary(kElf, sizeof kElf - 1);
    // Only the settings inside the facts are wrong here. The row's own numbers are good, so its
    // tick is expected while the facts as a whole are not.
    const std::string badSettings =
        "2026-12-14T12:00:00.000+01:00,0,measured,1,2,3,4,5,6,7,8,,,,"
        R"("{""port"":""COM3"",""programVersion"":""1.0.0"",""settings"":{""format"":""other""}}")"
        "\n";
    // In the UTF-16 case the 7 bytes cut off are "\n", "\r" and a comma at two bytes each, plus
    // half of the comma before. What is left has no line end and half a character, and counts as a
    // row cut short. A header without its line end, by contrast, is accepted without an issue. The
    // CR LF case also mixes line ends, as its last row ends in "\n" alone.
    const std::vector<FileCase> cases{
        {"an empty file", "", {}, {"the file is empty"}},
        {"a binary file", binary, {}, {notRecording}},
        {"a binary file without a line end", std::string(5000, '\xff'), {}, {notRecording}},
        {"another kind of CSV", "a,b,c\n1,2,3\n", {}, {notRecording}},
        {"the header only", kHeader, {}, {}},
        {"the header without its line end", kHeader.substr(0, kHeader.size() - 1), {}, {}},
        {"a last row cut short",
         kHeader + kFirstRow + kLastRow.substr(0, 40),
         {0},
         {"line 3: the row is cut short (no line end), skipped"},
         true},
        {"lines ended by CR LF",
         "\xEF\xBB\xBF" + kHeader.substr(0, kHeader.size() - 1) + "\r\n" +
             kFirstRow.substr(0, kFirstRow.size() - 1) + "\r\n" + kLastRow,
         {0, 2},
         {},
         true},
        {"a UTF-16 mark alone", "\xFF\xFE", {}, {"the file is empty"}},
        // As the end of a UTF-8 recording cut short: the rows before it are kept.
        {"UTF-16 cut inside a character of its last row",
         chopped(savedOnWindows(kHeader + kFirstRow + kLastRow, QStringConverter::Utf16LE), 7),
         {0},
         {"line 3: the row is cut short (no line end), skipped"},
         true},
        {"a first row without facts",
         kHeader + row3("1,measured,1,2,3,4,5,6,7,8,,,,") + kLastRow,
         {1, 2},
         {"line 2: the first row's note holds no test facts"}},
        {"facts that are not JSON",
         kHeader + row3("1,measured,1,2,3,4,5,6,7,8,,,,{port") + kLastRow,
         {1, 2},
         {"line 2: the note's test facts: not JSON"}},
        {"facts without the port",
         kHeader + row3(R"(1,measured,1,2,3,4,5,6,7,8,,,,"{""programVersion"":""1"",""settings"":null}")"),
         {1},
         {"line 2: the note's test facts: \"port\" is missing or not text"}},
        {"facts with settings of another format",
         kHeader + badSettings,
         {0},
         {"line 2: the note's test facts: \"settings\": "}},
    };
    for (const FileCase& c : cases) {
        const Recording recording = loadBytes(c.bytes);
        EXPECT_EQ(samplesOf(recording.ticks), c.samples) << c.name;
        // Facts are all or nothing: in the cases with a faulty note the summary holds none, though
        // the row's tick is still there.
        EXPECT_EQ(recording.summary.facts.has_value(), c.facts) << c.name;
        const QStringList texts = issueTexts(recording.summary);
        // Equal sizes are needed before the loop below, which uses one index for both lists.
        ASSERT_EQ(texts.size(), c.issues.size()) << c.name << ": " << texts.join(" | ").toStdString();
        for (int i = 0; i < texts.size(); ++i) {
            EXPECT_TRUE(texts[i].startsWith(c.issues[i])) << c.name << ": " << texts[i].toStdString();
        }
    }
}

// Reads the good rows once and looks at the values themselves, where the table tests look mainly
// at sample numbers and issues.
TEST(RecordingReader, ReadsTheFactsOfTheFirstRow) {
    const Recording recording = loadBytes(kHeader + kFirstRow + kLastRow);
    ASSERT_TRUE(recording.summary.facts);
    EXPECT_EQ(recording.summary.facts->port, "/dev/ttyUSB0");
    EXPECT_EQ(recording.summary.facts->programVersion, "1.0.0");
    // A null in the JSON means no settings and is no error, unlike a settings object of an unknown
    // format, which costs the facts.
    EXPECT_FALSE(recording.summary.facts->settings);
    // ASSERT, because the next line indexes the second tick.
    ASSERT_EQ(recording.ticks.size(), 2u);
    const RecordedTick& last = recording.ticks[1];
    // The row reads 12:00:10 at +01:00, and the hour is taken off to get UTC: 11:00:10, ten
    // seconds after 1'797'246'000'000.
    EXPECT_EQ(last.timeMs, 1'797'246'010'000);  // 2026-12-14T11:00:10Z
    EXPECT_EQ(last.status, TickStatus::Measured);
    // Both ends of each range have to come through unchanged: 4095 and 0 here, 65535 and 0 in the
    // calibration.
    EXPECT_EQ(last.levels, (LineWords{4095, 0, 300, 400}));
    EXPECT_EQ(last.calibration, (LineWords{65535, 0, 1200, 1300}));
}

// A CSV field in quotes, its quotes doubled.
std::string csvQuoted(const QByteArray& text) {
    // The text {"a":1} becomes "{""a"":1}": one quote around the whole and two for each one
    // inside. Commas need nothing more, since the outer quotes keep them from splitting the cell.
    std::string field = "\"";
    for (const char c : text) {
        field += c == '"' ? "\"\"" : std::string(1, c);
    }
    return field + '"';
}

SettingsFile settingsWithRange(int rangeOfLine1) {
    SettingsFile file = *recording_samples::facts().settings;
    file.settings.range[0] = static_cast<std::uint16_t>(rangeOfLine1);
    return file;
}

// The settings as a settings file writes them, on one line as a note holds them: the notes below are
// written by hand around them.
std::string settingsJson(int rangeOfLine1) {
    // Parsed and written again just to change the layout: Compact puts the document on one line
    // and leaves its values alone.
    return QJsonDocument::fromJson(serializeSettingsFile(settingsWithRange(rangeOfLine1)))
        .toJson(QJsonDocument::Compact)
        .toStdString();
}

// A measured tick, the port lost for two ticks, and the unit back at sample 4 (line 6), whose line 1
// holds `backLevel`; `note` on the row of `notedSample`.
std::string lostAndBack(int notedSample, const std::string& note, const std::string& backLevel = "101") {
    // The rows end after the fourth comma, with an empty note cell, so a note can simply be added
    // at the end. The two port_lost rows have empty levels and raise no issue of their own.
    const std::vector<std::string> rows{
        "2026-12-14T12:00:05.000+01:00,1,measured,100,200,300,400,1000,1100,1200,1300,,,,",
        "2026-12-14T12:00:10.000+01:00,2,port_lost,,,,,1000,1100,1200,1300,,,,",
        "2026-12-14T12:00:15.000+01:00,3,port_lost,,,,,1000,1100,1200,1300,,,,",
        "2026-12-14T12:00:20.000+01:00,4,measured," + backLevel + ",200,300,400,1000,1100,1200,1300,,,,",
    };
    std::string bytes = kHeader + kFirstRow;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        bytes += rows[i] + (static_cast<int>(i) + 1 == notedSample ? note : std::string()) + "\n";
    }
    return bytes;
}

// An empty `back` means that no return may be kept, whether or not an issue explains why.
struct ReturnCase {
    const char* name;
    std::string bytes;
    std::vector<int> samples;
    // The return kept from line 6, if any.
    std::optional<UnitReturn> back;
    // Each issue's start, in order.
    QStringList issues;
};

// A note after the first row is read as a return only when the rows before it say that the port
// was lost. The same note on sample 1, before the loss, is ignored with an issue.
TEST(RecordingReader, ReadsTheUnitsReturnFromTheRowAfterThePortWasLost) {
    const auto note = [](const std::string& json) { return csvQuoted(QByteArray::fromStdString(json)); };
    // Left open on purpose after "settings": so that each case adds its own settings, anything
    // that follows them, and the closing brace. The port differs from the one in kFirstRow, so the
    // return's facts cannot be confused with the test's.
    const std::string facts = R"({"port":"/dev/ttyUSB1","programVersion":"1.0.0","settings":)";
    UnitReturn same;
    same.facts.port = "/dev/ttyUSB1";
    same.facts.programVersion = "1.0.0";
    same.facts.settings = settingsWithRange(410);
    // Copied once `same` is complete, so the two returns share port and version and differ in the
    // settings and in settingsBefore, which `same` leaves unset.
    UnitReturn changed = same;
    changed.facts.settings = settingsWithRange(500);
    changed.settingsBefore = settingsWithRange(410);
    const QString bad = "line 6: the note of the unit's return: ";
    // A faulty note costs the return and not the row: samples 0 to 4 all stay. It is the other way
    // round in the last case, where the level "x" drops the row, and its good note goes with it
    // without a second issue.
    const std::vector<ReturnCase> cases{
        {"back holding the settings read before the test",
         lostAndBack(4, note(facts + settingsJson(410) + "}")),
         {0, 1, 2, 3, 4},
         same,
         {}},
        {"back holding other settings",
         lostAndBack(4, note(facts + settingsJson(500) + R"(,"settingsBefore":)" + settingsJson(410) + "}")),
         {0, 1, 2, 3, 4},
         changed,
         {}},
        {"settings before of another format",
         lostAndBack(4, note(facts + settingsJson(500) + R"(,"settingsBefore":{"format":"other"}})")),
         {0, 1, 2, 3, 4},
         std::nullopt,
         {bad + "\"settingsBefore\": "}},
        {"settings before that are null",
         lostAndBack(4, note(facts + settingsJson(500) + R"(,"settingsBefore":null})")),
         {0, 1, 2, 3, 4},
         std::nullopt,
         {bad + "\"settingsBefore\" is not an object"}},
        {"settings of another format",
         lostAndBack(4, note(facts + R"({"format":"other"}})")),
         {0, 1, 2, 3, 4},
         std::nullopt,
         {bad + "\"settings\": "}},
        {"a return without the port",
         lostAndBack(4, note(R"({"programVersion":"1.0.0","settings":null})")),
         {0, 1, 2, 3, 4},
         std::nullopt,
         {bad + "\"port\" is missing or not text"}},
        {"a return that is not JSON",
         lostAndBack(4, "{port"),
         {0, 1, 2, 3, 4},
         std::nullopt,
         {bad + "not JSON"}},
        {"the same note before the port was lost",
         lostAndBack(1, note(facts + settingsJson(410) + "}")),
         {0, 1, 2, 3, 4},
         std::nullopt,
         {"line 3: a note outside the first row, ignored"}},
        {"a return on a row that cannot be read",
         lostAndBack(4, note(facts + settingsJson(410) + "}"), "x"),
         {0, 1, 2, 3},
         std::nullopt,
         {"line 6: line1 \"x\" is not a number"}},
    };
    for (const ReturnCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Recording recording = loadBytes(c.bytes);
        EXPECT_EQ(samplesOf(recording.ticks), c.samples);
        // The first row's facts stand apart from the return's, so a faulty return leaves them in
        // place.
        EXPECT_TRUE(recording.summary.facts);
        const std::vector<RecordedReturn> expected =
            c.back ? std::vector<RecordedReturn>{{6, 4, *c.back}} : std::vector<RecordedReturn>{};
        EXPECT_EQ(recording.summary.returns, expected);
        const QStringList texts = issueTexts(recording.summary);
        // Stops here on a different count, since the loop below reads both lists by the same
        // index.
        ASSERT_EQ(texts.size(), c.issues.size()) << texts.join(" | ").toStdString();
        for (int i = 0; i < texts.size(); ++i) {
            EXPECT_TRUE(texts[i].startsWith(c.issues[i])) << texts[i].toStdString();
        }
    }
}

// What the recorder writes when the unit comes back reads back as the same return, on its row.
TEST(RecordingReader, ReadsBackTheReturnTheRecorderWrote) {
    // Writer and reader are checked against each other here, whereas the tests above hold the
    // reader to rows written by hand.
    SettingsReply atStart;
    atStart.settings = recording_samples::facts().settings->settings;
    atStart.calibration = *recording_samples::facts().settings->calibration;
    // Starts as a copy of the reply at the return and differs in the third calibration word alone,
    // which must be enough to count as other settings.
    SettingsReply recalibrated = atStart;
    recalibrated.calibration[2] = 2100;
    // `settingsBefore` is expected only when settings were read before the test and differ from
    // those found at the return. With none read before, there is nothing to set against them.
    const struct {
        const char* name;
        std::optional<SettingsReply> before;
        bool settingsBefore;
    } cases[] = {
        {"the same settings", atStart, false},
        {"another calibration", recalibrated, true},
        {"no settings read before the test", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new folder in each round, so that no case meets the file of the one before. It is
        // declared before the recorder and so is removed after the recorder is gone.
        QTemporaryDir folder;
        const QString path = folder.filePath("test.csv");
        TestRecorder recorder(path);
        ASSERT_FALSE(recorder.create());
        // Done before the first append, because the reader reports a first row whose note holds no
        // facts, and no issues are expected below.
        recorder.setFacts(recording_samples::facts());
        const UnitReturn back = unitReturn("/dev/ttyUSB1", atStart, c.before);
        // Checks the return before it is written, so that a wrong one is not blamed on the
        // recorder or the reader.
        ASSERT_EQ(back.settingsBefore.has_value(), c.settingsBefore);
        // A port_lost tick without levels has to come before the return: after a measured row the
        // reader would not take the note for one.
        RecordedTick lost = recording_samples::tickNumber(2);
        lost.status = TickStatus::PortLost;
        lost.levels = {};
        ASSERT_EQ(recorder.append(recording_samples::tickNumber(1)).outcome,
                  RecordingWrite::Outcome::Written);
        ASSERT_EQ(recorder.append(lost).outcome, RecordingWrite::Outcome::Written);
        // Only this append passes a return, so only the third tick's row may carry its note.
        ASSERT_EQ(recorder.append(recording_samples::tickNumber(3), &back).outcome,
                  RecordingWrite::Outcome::Written);

        // The recorder is still in scope, so the load finds three rows only if each append has
        // already put its row in the file.
        const Recording recording = loadRecordingFile(path);
        EXPECT_TRUE(recording.summary.issues.empty())
            << issueTexts(recording.summary).join(" | ").toStdString();
        EXPECT_EQ(samplesOf(recording.ticks), (std::vector<int>{1, 2, 3}));
        EXPECT_EQ(recording.summary.returns, (std::vector<RecordedReturn>{{4, 3, back}}));
    }
}

// A failed row holds no levels, whether its cells are empty or hold what an older window kept showing.
TEST(RecordingReader, AFailedRowHoldsNoLevels) {
    // Both kinds of failure, each with empty and with filled level cells. The last row has three
    // levels and an empty fourth, which would be an issue on a measured row.
    for (const char* failed :
         {"1,receive_error,,,,,5,6,7,8,,,,", "1,receive_error,1,2,3,4,5,6,7,8,,,,",
          "1,checksum_error,,,,,5,6,7,8,,12,34,", "1,checksum_error,1,2,3,,5,6,7,8,,12,34,"}) {
        const Recording recording = loadBytes(kHeader + kFirstRow + row3(failed) + kLastRow);
        EXPECT_TRUE(recording.summary.issues.empty())
            << failed << ": " << issueTexts(recording.summary).join(" | ").toStdString();
        ASSERT_EQ(recording.ticks.size(), 3u) << failed;
        // The levels must equal a default LineWords even where the cells hold 1,2,3,4, so numbers
        // left over from an earlier reading are never taken for a new one.
        EXPECT_EQ(recording.ticks[1].levels, LineWords{}) << failed;
        // The calibration is kept from the same row: the failure concerns the levels alone.
        EXPECT_EQ(recording.ticks[1].calibration, (LineWords{5, 6, 7, 8})) << failed;
    }
}

// The same bytes read from a file (mapped), from a device in blocks, and fed in pieces of any size.
TEST(RecordingReader, ReadsTheSameWhateverTheBytesComeIn) {
    // Every seventh row, from i = 3 on, has "x" for its sample. Of 3000 rows 429 are skipped and
    // 2571 kept, which with the first row makes 2572 ticks. The good rows end in an empty quoted
    // note, so that pieces can also break between two quotes.
    std::string bytes = kHeader + kFirstRow;
    for (int i = 0; i < 3000; ++i) {
        bytes += i % 7 == 3 ? row3("x,measured,1,2,3,4,5,6,7,8,,,,")
                            : row3(std::to_string(i) + R"(,over_limit,1,2,3,4,5,6,7,8,2 4,,,"")");
    }
    // A last row without its line end, so that every way of reading has to deal with a rest when
    // the bytes run out.
    bytes += kLastRow.substr(0, 50);
    const Recording whole = loadBytes(bytes);
    // The two lower bounds make sure that the comparisons below are made on long lists: two empty
    // results would be equal as well.
    ASSERT_GT(whole.ticks.size(), 2000u);
    ASSERT_GT(whole.summary.issues.size(), 400u);

    QTemporaryDir folder;
    QFile file(folder.filePath("recording.csv"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    // Closed before the load, because QFile buffers what is written and the end of the bytes might
    // not be in the file yet.
    file.close();
    const Recording fromFile = loadRecordingFile(file.fileName());
    EXPECT_EQ(fromFile.ticks, whole.ticks);
    EXPECT_EQ(issueTexts(fromFile.summary), issueTexts(whole.summary));

    // One byte at a time puts a break at every place there is: inside numbers, between quotes,
    // before line ends. Seven breaks the rows at shifting places, and 4096 puts many rows into one
    // piece.
    for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
        std::vector<RecordedTick> ticks;
        // The callback fills `ticks` by reference, so the vector is declared first and outlives
        // the reader.
        RecordingReader reader([&ticks](const RecordedTick& tick) { ticks.push_back(tick); });
        for (std::size_t at = 0; at < bytes.size(); at += piece) {
            // The last piece is usually shorter, and std::min keeps it from reading past the end
            // of the bytes.
            reader.feed(bytes.data() + at, std::min(piece, bytes.size() - at));
        }
        // The cut row has no line end, so only finish() can tell that nothing more will come and
        // report it. The summary is therefore read after it.
        reader.finish();
        EXPECT_EQ(ticks, whole.ticks) << piece;
        EXPECT_EQ(issueTexts(reader.summary()), issueTexts(whole.summary)) << piece;
    }
}

// The same test as a spreadsheet or pandas saves it back: every form keeps every row, each tick as it was.
const std::string kOwnForm =
    kHeader + kFirstRow +
    "2026-12-14T12:00:05.123+01:00,1,over_limit,100,5000,300,400,1000,1100,1200,1300,2,,,\n"
    "2026-12-14T12:00:07.000+01:00,2,checksum_error,,,,,1000,1100,1200,1300,,12,34,\n"
    "2026-12-14T12:00:09.000+01:00,3,receive_error,,,,,1000,1100,1200,1300,,,,\n" +
    kLastRow;

struct FormCase {
    const char* name;
    std::string bytes;
    // Each issue's text, in order.
    QStringList issues;
};

// The own form's cells, each quoted, as a spreadsheet saves them when told to quote every field.
std::string everyFieldQuoted(char separator, const std::string& lineEnd) {
    // The cells have to match kOwnForm value for value, since the ticks read from here are
    // compared with those read from there. They are given as plain text, and the quoting is added
    // below.
    const std::vector<std::vector<std::string>> rows{
        {"time", "sample", "status", "line1", "line2", "line3", "line4", "calibration1", "calibration2",
         "calibration3", "calibration4", "over_limit", "computed_checksum", "received_checksum", "note"},
        {"2026-12-14T12:00:00.000+01:00", "0", "measured", "100", "200", "300", "400", "1000", "1100", "1200",
         "1300", "", "", "", R"({"port":"/dev/ttyUSB0","programVersion":"1.0.0","settings":null})"},
        {"2026-12-14T12:00:05.123+01:00", "1", "over_limit", "100", "5000", "300", "400", "1000", "1100",
         "1200", "1300", "2", "", "", ""},
        {"2026-12-14T12:00:07.000+01:00", "2", "checksum_error", "", "", "", "", "1000", "1100", "1200",
         "1300", "", "12", "34", ""},
        {"2026-12-14T12:00:09.000+01:00", "3", "receive_error", "", "", "", "", "1000", "1100", "1200",
         "1300", "", "", "", ""},
        {"2026-12-14T12:00:10.000+01:00", "2", "measured", "4095", "0", "300", "400", "65535", "0", "1200",
         "1300", "", "", "", ""},
    };
    std::string bytes;
    for (const std::vector<std::string>& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            // A separator goes before each cell but the first: 15 cells get 14 of them and none at
            // the end, which would count as a 16th column.
            bytes += i > 0 ? std::string(1, separator) : std::string();
            bytes += '"';
            for (const char c : row[i]) {
                // A quote inside a cell is written twice. Only the note's JSON has any.
                bytes += c == '"' ? "\"\"" : std::string(1, c);
            }
            bytes += '"';
        }
        bytes += lineEnd;
    }
    return bytes;
}

// The ticks, the facts and the issues of every form are compared with those of kOwnForm, so a form
// passes only if it means the same, not merely if it can be read.
TEST(RecordingReader, ReadsARecordingBackFromASpreadsheetOrPandasWithEveryRow) {
    const std::vector<FormCase> cases{
        {"separated by semicolons",
         "time;sample;status;line1;line2;line3;line4;calibration1;calibration2;calibration3;calibration4;"
         "over_limit;computed_checksum;received_checksum;note\n"
         "2026-12-14T12:00:00.000+01:00;0;measured;100;200;300;400;1000;1100;1200;1300;;;;"
         R"("{""port"":""/dev/ttyUSB0"",""programVersion"":""1.0.0"",""settings"":null}")"
         "\n"
         "2026-12-14T12:00:05.123+01:00;1;over_limit;100;5000;300;400;1000;1100;1200;1300;2;;;\n"
         "2026-12-14T12:00:07.000+01:00;2;checksum_error;;;;;1000;1100;1200;1300;;12;34;\n"
         "2026-12-14T12:00:09.000+01:00;3;receive_error;;;;;1000;1100;1200;1300;;;;\n"
         "2026-12-14T12:00:10.000+01:00;2;measured;4095;0;300;400;65535;0;1200;1300;;;;\n",
         {}},
        {"every field quoted", everyFieldQuoted(',', "\n"), {}},
        {"separated by semicolons, every field quoted, CR LF", everyFieldQuoted(';', "\r\n"), {}},
        // What `Get-Content test.csv | Out-File copy.csv` writes in Windows PowerShell 5.1.
        {"UTF-16LE with its mark and CR LF", savedOnWindows(kOwnForm, QStringConverter::Utf16LE), {}},
        {"UTF-16BE with its mark and CR LF", savedOnWindows(kOwnForm, QStringConverter::Utf16BE), {}},
        // pd.read_csv(parse_dates=["time"]).to_csv(index=False): a column with empty cells holds floats.
        {"whole numbers as floats, times as pandas writes them back",
         kHeader +
             "2026-12-14 12:00:00.000000+01:00,0,measured,100.0,200.0,300.0,400.0,1000,1100,1200,1300,,,,"
             R"("{""port"":""/dev/ttyUSB0"",""programVersion"":""1.0.0"",""settings"":null}")"
             "\n"
             "2026-12-14 12:00:05.123000+01:00,1,over_limit,100.0,5000.0,300.0,400.0,1000,1100,1200,1300,"
             "2.0,,,\n"
             "2026-12-14 12:00:07+01:00,2,checksum_error,,,,,1000,1100,1200,1300,,12.0,34.0,\n"
             "2026-12-14 12:00:09.000000+01:00,3,receive_error,,,,,1000,1100,1200,1300,,,,\n"
             "2026-12-14 12:00:10.000000+01:00,2,measured,4095.0,0.0,300.0,400.0,65535,0,1200,1300,,,,\n",
         {}},
        {"the first row's note over three lines",
         kHeader +
             "2026-12-14T12:00:00.000+01:00,0,measured,100,200,300,400,1000,1100,1200,1300,,,,"
             R"("{""port"":""/dev/ttyUSB0"",)"
             "\n"
             R"(""programVersion"":""1.0.0"",)"
             "\n"
             R"(""settings"":null}")"
             "\n"
             "2026-12-14T12:00:05.123+01:00,1,over_limit,100,5000,300,400,1000,1100,1200,1300,2,,,\n"
             "2026-12-14T12:00:07.000+01:00,2,checksum_error,,,,,1000,1100,1200,1300,,12,34,\n"
             "2026-12-14T12:00:09.000+01:00,3,receive_error,,,,,1000,1100,1200,1300,,,,\n" +
             kLastRow,
         {}},
        {"a later row's note over two lines, named by its first",
         kHeader + kFirstRow +
             "2026-12-14T12:00:05.123+01:00,1,over_limit,100,5000,300,400,1000,1100,1200,1300,2,,,\"checked\n"
             "by hand\"\n"
             "2026-12-14T12:00:07.000+01:00,2,checksum_error,,,,,1000,1100,1200,1300,,12,34,\n"
             "2026-12-14T12:00:09.000+01:00,3,receive_error,,,,,1000,1100,1200,1300,,,,\n" +
             kLastRow,
         {"line 3: a note outside the first row, ignored"}},
    };
    const Recording own = loadBytes(kOwnForm);
    ASSERT_EQ(own.ticks.size(), 5u);
    // The reference must itself be free of issues, or a form could match it by failing in the same
    // way. Its samples run 0, 1, 2, 3, 2, so a repeated sample number is no reason for an issue.
    ASSERT_TRUE(own.summary.issues.empty()) << issueTexts(own.summary).join(" | ").toStdString();
    for (const FormCase& c : cases) {
        const Recording recording = loadBytes(c.bytes);
        EXPECT_EQ(recording.ticks, own.ticks) << c.name;
        EXPECT_EQ(recording.summary.facts, own.summary.facts) << c.name;
        EXPECT_EQ(issueTexts(recording.summary), c.issues) << c.name;
        // The EXPECT_EQ on the ticks does not stop the test, so the lists may differ in length
        // here, and the shorter one sets the limit.
        for (std::size_t i = 0; i < std::min(recording.ticks.size(), own.ticks.size()); ++i) {
            // The offset of +01:00 is kept in minutes, hence 60, and must survive in each form
            // beside the instant itself.
            EXPECT_EQ(recording.ticks[i].utcOffsetMinutes, 60) << c.name << ", tick " << i;
        }
    }
}

// A quote that no line closes costs its own row only: the lines after it are read as rows again.
TEST(RecordingReader, AStrayQuoteCostsOneRow) {
    // Follows a time and a sample number, which the loop below puts in front.
    const std::string good = ",measured,1,2,3,4,5,6,7,8,,,,\n";
    struct Case {
        const char* name;
        int rowsAfter;
        // The row after the stray quote that holds a quoted note; 0 for none.
        int notedRow;
        // The first issue in full, which is the one for the row with the stray quote.
        QString issue;
    };
    // The stray quote is ended in three ways: by the end of the file, by the length a note may
    // have, and by another quote. In the last case the quote that opens "a note" in row 10 closes
    // the stray one, and the words after it are then text after a closing quote.
    const std::vector<Case> cases{
        {"to the end of the file", 5, 0, "line 3: column 15: a quoted field is not closed"},
        {"over more lines than a note is given", 200, 0, "line 3: column 15: a quoted field is not closed"},
        {"up to a later quoted note", 20, 10, "line 3: column 15: text after the closing quote"},
    };
    for (const Case& c : cases) {
        std::string bytes = kHeader + kFirstRow + row3("1,measured,1,2,3,4,5,6,7,8,,,,\"stray");
        for (int row = 1; row <= c.rowsAfter; ++row) {
            // Good rows are numbered from 2, since the row with the stray quote has taken sample
            // 1.
            bytes += "2026-12-14T12:00:06.000+01:00," + std::to_string(row + 1) +
                     (row == c.notedRow ? ",measured,1,2,3,4,5,6,7,8,,,,\"a note\"\n" : good);
        }
        const Recording recording = loadBytes(bytes);
        // One more than the good rows, for kFirstRow. The rows that the open quote swallowed at
        // first must all have been read again.
        ASSERT_EQ(recording.ticks.size(), static_cast<std::size_t>(c.rowsAfter) + 1) << c.name;
        EXPECT_EQ(recording.ticks.back().sample, c.rowsAfter + 1) << c.name;
        const QStringList texts = issueTexts(recording.summary);
        ASSERT_FALSE(texts.isEmpty()) << c.name;
        EXPECT_EQ(texts[0], c.issue) << c.name;
        const QStringList rest = texts.mid(1);
        // Once row 10 is read again as a row of its own, its note is ignored with an issue, as on
        // any later row. Nothing else may be reported, so where there is no noted row the list has
        // to be empty.
        for (const QString& text : rest) {
            EXPECT_TRUE(text.contains("a note outside the first row"))
                << c.name << ": " << text.toStdString();
        }
    }
}

// However many rows are skipped, each is named with its line and its own reason.
TEST(RecordingReader, NamesEverySkippedRow) {
    // Each row comes with the beginning of the reason it must be given, without the "line N: " in
    // front.
    const std::vector<std::pair<std::string, QString>> defects{
        {"x,measured,1,2,3,4,5,6,7,8,,,,", "sample \"x\" is not a number"},
        {"1,measured,1,2,3,4096,5,6,7,8,,,,", "line4 is 4096, outside 0..4095"},
        {"1,measured,71.5,2,3,4,5,6,7,8,,,,", "line1 \"71.5\" is not a whole number"},
        {"1,measured,1,2,3,4,5,6,7,8,,,", "14 columns, not 15"},
        {"1,unknown,1,2,3,4,5,6,7,8,,,,", "status \"unknown\" is none of"},
    };
    // Many more rows than anyone would read, to show that the list of issues is neither cut off
    // nor summed up. The five defects come 1000 times each.
    constexpr int kRows = 5000;
    std::string bytes = kHeader + kFirstRow;
    for (int row = 0; row < kRows; ++row) {
        // The defects take turns, so neighbouring rows have different reasons and one carried over
        // from the row before would be noticed.
        bytes += row3(defects[static_cast<std::size_t>(row) % defects.size()].first);
    }
    const Recording recording = loadBytes(bytes);
    EXPECT_EQ(samplesOf(recording.ticks), std::vector<int>{0});
    // ASSERT, because the loop below indexes one issue for each row.
    ASSERT_EQ(recording.summary.issues.size(), static_cast<std::size_t>(kRows));
    for (int row = 0; row < kRows; ++row) {
        const RecordingIssue& issue = recording.summary.issues[static_cast<std::size_t>(row)];
        ASSERT_EQ(issue.kind(), RecordingIssue::Kind::SkippedRow) << row;
        ASSERT_EQ(issue.line, row + 3) << row;
        ASSERT_TRUE(
            englishReason(issue).startsWith(defects[static_cast<std::size_t>(row) % defects.size()].second))
            << row << ": " << englishReason(issue).toStdString();
    }
}

// A row every 5 s; the clock goes back `stepMs` before row `stepAt`.
std::string rowsWithClockStep(int rows, int stepAt, std::int64_t stepMs) {
    // Row numbers count from 0 here and samples from 1, and row r stands on line r + 2.
    std::string bytes = kHeader;
    const std::int64_t startMs = 1'797'246'000'000;  // 2026-12-14T11:00:00Z
    for (int row = 0; row < rows; ++row) {
        // The step is taken off every row from `stepAt` on, so the clock goes back once and then
        // runs on by 5 s a row. With a step of 3'600'000 at row 1000, row 999 is 4'995'000 ms
        // after the start and row 1000 only 1'400'000 ms, which is 13:23:15 followed by 12:23:20.
        const std::int64_t timeMs = startMs + 5000LL * row - (row >= stepAt ? stepMs : 0);
        // The offset is passed in seconds, so 3600 gives +01:00. The ticks read back hold it in
        // minutes, as 60.
        bytes += formatRecordingTime(timeMs, 3600) + "," + std::to_string(row + 1) +
                 ",measured,1,2,3,4,5,6,7,8,,,," +
                 (row == 0 ? R"("{""port"":""COM3"",""programVersion"":""1.0.0"",""settings"":null}")" : "") +
                 "\n";
    }
    return bytes;
}

// A clock set back an hour during a test (by hand, by a time service) costs no row: they stay in the order
// of the file, and the place is named once.
TEST(RecordingReader, KeepsEveryRowWhenTheClockGoesBack) {
    // 2000 rows with the step in the middle, so there are plenty of rows on both sides of it.
    const Recording recording = loadBytes(rowsWithClockStep(2000, 1000, 3'600'000));
    ASSERT_EQ(recording.ticks.size(), 2000u);
    // Sorting by time would mix the rows after the step with those before it. The sample numbers
    // show that the file's order is kept.
    for (std::size_t i = 0; i < recording.ticks.size(); ++i) {
        ASSERT_EQ(recording.ticks[i].sample, static_cast<int>(i) + 1);
    }
    EXPECT_LT(recording.ticks[1000].timeMs, recording.ticks[999].timeMs);
    // One issue, though the clock stays behind for long: rows 1000 to 1718 are all earlier than
    // row 999. Measuring each row against the latest time so far, instead of the row before it,
    // would report all 719 of them.
    ASSERT_EQ(recording.summary.issues.size(), 1u) << issueTexts(recording.summary).join('\n').toStdString();
    const RecordingIssue& step = recording.summary.issues[0];
    EXPECT_EQ(step.reason, RecordingIssue::Reason::ClockBack);
    EXPECT_EQ(step.kind(), RecordingIssue::Kind::ClockBack);
    EXPECT_EQ(step.line, 1002);
    EXPECT_EQ(step.beforeLine, 1001);
    EXPECT_EQ(step.before, (RecordedTime{recording.ticks[999].timeMs, 60}));
    EXPECT_EQ(step.time, (RecordedTime{recording.ticks[1000].timeMs, 60}));
    EXPECT_EQ(englishText(step),
              "line 1002: the clock went back from 2026-12-14T13:23:15.000+01:00 (line 1001) to "
              "2026-12-14T12:23:20.000+01:00; the row is kept");
}

// Summer time ends at 03:00 local in Berlin: the clock reads 02:00 again, an hour later in UTC. Each row
// keeps the offset it was written with.
TEST(RecordingReader, ReadsARecordingAcrossTheEndOfSummerTimeWhole) {
    const std::string row = ",measured,1,2,3,4,5,6,7,8,,,,\n";
    // On the wall clock the second row is 55 minutes before the first. In UTC they are 00:55 and
    // 01:00, five minutes forward, so the change of offset must not be taken for a clock set back.
    const std::string bytes = kHeader +
                              "2026-10-25T02:55:00.000+02:00,1,measured,1,2,3,4,5,6,7,8,,,,"
                              R"("{""port"":""COM3"",""programVersion"":""1.0.0"",""settings"":null}")"
                              "\n" +
                              "2026-10-25T02:00:00.000+01:00,2" + row + "2026-10-25T02:05:00.000+01:00,3" +
                              row + "2026-10-25T02:55:00.000+01:00,4" + row;
    const Recording recording = loadBytes(bytes);
    EXPECT_TRUE(recording.summary.issues.empty()) << issueTexts(recording.summary).join('\n').toStdString();
    ASSERT_EQ(recording.ticks.size(), 4u);
    const std::int64_t endOfSummerMs = 1'792'890'000'000;  // 2026-10-25T01:00:00Z
    // The rows are at 00:55, 01:00, 01:05 and 01:55 UTC: 300'000 ms before the change, at it,
    // 300'000 ms after it and 3'300'000 ms after it.
    const std::vector<std::int64_t> times{endOfSummerMs - 300'000, endOfSummerMs, endOfSummerMs + 300'000,
                                          endOfSummerMs + 3'300'000};
    // Only the first row was written in summer time, at +02:00, which is 120 minutes.
    const std::vector<int> offsets{120, 60, 60, 60};
    for (std::size_t i = 0; i < recording.ticks.size(); ++i) {
        EXPECT_EQ(recording.ticks[i].timeMs, times[i]) << i;
        EXPECT_EQ(recording.ticks[i].utcOffsetMinutes, offsets[i]) << i;
    }
}

// Only a regular file is opened: anything else is named for what it is, without waiting on it.
TEST(RecordingReader, NamesWhatAPathIsInsteadOfReadingIt) {
    QTemporaryDir folder;
    const QString fifo = folder.filePath("fifo.csv");
    // Nothing ever opens this pipe for writing, so a plain blocking open for reading would hang
    // the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString socketPath = folder.filePath("socket.csv");
    // The :: is needed, because the variable of the same name is already in scope in its own
    // initializer.
    const int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(socket, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address starts out zeroed and one byte is held back, so the path stays NUL-terminated
    // whatever strncpy copies.
    std::strncpy(address.sun_path, QFile::encodeName(socketPath).constData(), sizeof address.sun_path - 1);
    // Binding is what creates the socket's entry in the folder. Nobody listens on it, and the test
    // needs only the entry.
    ASSERT_EQ(::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    struct Case {
        QString path;
        FileKind kind;
        QString issue;
    };
    // %1 stands for the path and is filled in when the texts are compared. A missing folder on the
    // way counts as a missing file, and /dev/zero would never come to an end if it were read.
    const Case cases[] = {
        {folder.filePath("missing.csv"), FileKind::Missing, "cannot open %1: no such file"},
        {folder.filePath("missing/below.csv"), FileKind::Missing, "cannot open %1: no such file"},
        {folder.path(), FileKind::Folder, "%1 is a folder, not a file"},
        {fifo, FileKind::Pipe, "%1 is a pipe (FIFO), not a regular file"},
        {"/dev/zero", FileKind::Device, "%1 is a device, not a regular file"},
        {socketPath, FileKind::Socket, "%1 is a socket, not a regular file"},
    };
    for (const Case& c : cases) {
        const Recording recording = loadRecordingFile(c.path);
        EXPECT_TRUE(recording.ticks.empty()) << c.path.toStdString();
        EXPECT_EQ(recording.summary.file, c.kind) << c.path.toStdString();
        // The issue for the path is the only one: an empty result must not also be reported as an
        // empty file.
        EXPECT_EQ(issueTexts(recording.summary), QStringList{c.issue.arg(c.path)});
        // Reading with a callback must refuse the same paths in the same words as loading the
        // whole recording does.
        const RecordingSummary summary = readRecordingFile(c.path, [](const RecordedTick&) {});
        EXPECT_EQ(issueTexts(summary), QStringList{c.issue.arg(c.path)});
    }
    ::close(socket);
}

}  // namespace
