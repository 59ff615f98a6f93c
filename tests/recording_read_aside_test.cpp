#include <gtest/gtest.h>

#include "qt_printers.h"

#include <QFile>
#include <QTemporaryDir>
#include <optional>
#include <string>
#include <vector>

#include "english_issues.h"
#include "recording_read_aside.h"

using namespace zorvik;

namespace {

const std::string kHeader =
    "time,sample,status,line1,line2,line3,line4,calibration1,calibration2,calibration3,calibration4,"
    "over_limit,computed_checksum,received_checksum,note\n";

// More rows than the batches the reading thread may fill ahead, now and then a bad one, and a last one cut
// short.
std::string manyRows() {
    std::string bytes = kHeader;
    for (int i = 0; i < 40000; ++i) {
        const std::string time = "2026-12-14T12:00:05.000+01:00,";
        bytes += time + (i % 97 == 5 ? "x" : std::to_string(i)) + ",measured,1,2,3,4,5,6,7,8,,,,\n";
    }
    return bytes + "2026-12-14T12:00:05.000+01:00,1,measu";
}

struct AsideCase {
    const char* name;
    // The file's bytes; none for a path that names no file.
    std::optional<std::string> bytes;
};

// Rows, order and issues as read on the caller's thread, whatever the batches; room for them all judged
// from the file's size, a little more and never much more.
TEST(RecordingReadAside, HandsOverWhatTheReaderReadsInOrder) {
    const std::vector<AsideCase> cases{
        {"many batches", manyRows()},
        {"one row", kHeader + "2026-12-14T12:00:05.000+01:00,1,measured,1,2,3,4,5,6,7,8,,,,\n"},
        {"no line end", kHeader.substr(0, 20)},
        {"empty", std::string()},
        {"missing", std::nullopt},
    };
    for (const AsideCase& c : cases) {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("recording.csv"));
        if (c.bytes) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.bytes->data(), static_cast<qint64>(c.bytes->size()));
        }
        const Recording expected = loadRecordingFile(path);

        RecordingReadAside aside(path);
        const std::size_t expectedRows = aside.expectedRows();
        std::vector<RecordedTick> ticks;
        std::vector<RecordedTick> batch;
        while (aside.next(batch)) {
            ticks.insert(ticks.end(), batch.begin(), batch.end());
        }
        EXPECT_EQ(ticks, expected.ticks) << c.name;
        EXPECT_EQ(issueTexts(aside.summary()), issueTexts(expected.summary)) << c.name;
        EXPECT_GE(expectedRows, ticks.size()) << c.name;
        EXPECT_LE(expectedRows, ticks.size() + ticks.size() / 20 + 16) << c.name;
    }
}

// A caller that stops taking batches, as when building its window fails, is not kept waiting.
TEST(RecordingReadAside, LetsTheCallerGoWithoutTakingEveryBatch) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("recording.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const std::string bytes = manyRows();
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    file.close();
    std::vector<RecordedTick> batch;
    {
        RecordingReadAside aside(path);
        ASSERT_TRUE(aside.next(batch));
    }
    EXPECT_FALSE(batch.empty());
}

}  // namespace
