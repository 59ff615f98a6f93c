/*
 * Saves backups into a temporary folder and reads them back to check their names, their times and
 * the unit's words. A test calls save(), which writes one fixed reply at a chosen instant; read()
 * then parses the file, and heldSettingsOfBackup() takes the held words out of its backup part.
 * The folder lives as long as one test, so file names do not clash between tests. The time zone
 * belongs to the whole process, so LocalZone must put it back before the next case runs.
 */
#include <gtest/gtest.h>

#include "qt_printers.h"

#include <time.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <functional>
#include <vector>

#include "english_findings.h"
#include "settings_backup.h"
#include "settings_file.h"
#include "settings_file_reader.h"

using namespace zorvik;

namespace {

// 2026-12-14T09:00:05.123Z.
constexpr qint64 kInstantMs = 1'797'238'805'123;

// The local time zone for one case; the one before comes back when it ends.
class LocalZone {
public:
    explicit LocalZone(const char* zone)
        : m_before(qgetenv("TZ")), m_wasSet(qEnvironmentVariableIsSet("TZ")) {
        set(zone);
    }
    // qgetenv() gives an empty array both for an unset variable and for an empty one, so m_wasSet
    // decides whether TZ is restored or removed.
    ~LocalZone() {
        if (m_wasSet) {
            set(m_before.constData());
        } else {
            qunsetenv("TZ");
            tzset();
        }
    }
    void set(const char* zone) {
        qputenv("TZ", zone);
        // The C library keeps the zone it last worked out; tzset() makes it read the changed TZ.
        tzset();
    }

private:
    QByteArray m_before;
    bool m_wasSet;
};

// A unit holding words the window's fields cannot show.
SettingsReply heldBeyondTheFields() {
    // Past the editable limits are range 5000 and duration 65535 (limit 4096), frequency code 150
    // (limit 100) and interval 4097 (limit 4096); the other words fit, so both kinds go through
    // one backup.
    SettingsReply held;
    held.settings.range = {100, 5000, 300, 400};
    held.settings.errorDuration = {10, 20, 30, 65535};
    held.settings.shortCircuit = {3000, 3100, 3200, 3300};
    held.settings.frequencyCode = 150;
    held.settings.intervalMinutes = 4097;
    held.settings.controlDisabled = true;
    held.calibration = {2001, 2002, 2003, 2004};
    return held;
}

class SettingsBackupTest : public ::testing::Test {
protected:
    BackupResult save(qint64 timeMs, const QString& port = QStringLiteral("/dev/ttyUSB0")) {
        // The time goes in as UTC, so a local offset found in the file comes from the saving code
        // and not from this argument.
        return saveSettingsBackup(m_dir.path(), QDateTime::fromMSecsSinceEpoch(timeMs).toUTC(), port,
                                  heldBeyondTheFields(), UnitSettings{});
    }

    SettingsFile read(const QString& path) {
        const SettingsFileParse parsed = readSettingsFile(path);
        // ASSERT_TRUE cannot be used in a function that returns a value, so a failed parse is
        // recorded and a default SettingsFile goes back to the caller.
        EXPECT_TRUE(parsed.file) << englishText(parsed.error).toStdString();
        return parsed.file.value_or(SettingsFile{});
    }

    QStringList names() const { return QDir(m_dir.path()).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir m_dir;
};

// The time says the instant and the local offset it was taken in; the name says the instant in UTC.
TEST_F(SettingsBackupTest, TheTimeCarriesItsOffsetAndTheNameTheInstantInUtc) {
    struct Case {
        const char* zone;
        const char* time;
    };
    const std::vector<Case> cases{
        {"UTC", "2026-12-14T09:00:05.123+00:00"},
        {"Europe/Berlin", "2026-12-14T10:00:05.123+01:00"},
        {"Asia/Kolkata", "2026-12-14T14:30:05.123+05:30"},
        {"America/New_York", "2026-12-14T04:00:05.123-05:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        const LocalZone zone(c.zone);
        const BackupResult backup = save(kInstantMs);
        ASSERT_FALSE(backup.error) << backup.error.text().toStdString();
        // One instant gives one name in all four zones: 09:00:05.123 UTC becomes 09-00-05Z,
        // without the milliseconds, and the port gives the last part of its path.
        EXPECT_EQ(QFileInfo(backup.path).fileName(), "backup-2026-12-14_09-00-05Z-ttyUSB0.json");
        const SettingsFile file = read(backup.path);
        ASSERT_TRUE(file.backup);
        EXPECT_EQ(file.backup->value("time").toString(), c.time);
        // The next zone produces the same name; with this file still there, its backup would get
        // the suffix -2.
        ASSERT_TRUE(QFile::remove(backup.path));
    }
}

// Clocks moved to another zone between two writes: the names still sort in the order they were made.
TEST_F(SettingsBackupTest, NamesSortByInstantAcrossAZoneChange) {
    // In local time these are 18:00:05, 04:01:05 and 18:02:05, which would sort the second first;
    // in UTC they are 09:00:05, 09:01:05 and 09:02:05.
    const std::vector<std::pair<const char*, qint64>> writes{{"Asia/Tokyo", kInstantMs},
                                                             {"America/New_York", kInstantMs + 60'000},
                                                             {"Asia/Tokyo", kInstantMs + 120'000}};
    QStringList made;
    for (const auto& [zoneName, timeMs] : writes) {
        const LocalZone zone(zoneName);
        const BackupResult backup = save(timeMs);
        ASSERT_FALSE(backup.error) << backup.error.text().toStdString();
        made.append(QFileInfo(backup.path).fileName());
    }
    EXPECT_EQ(names(), made);
}

TEST_F(SettingsBackupTest, TwoInOneSecondOnOnePortKeepBoth) {
    const BackupResult first = save(kInstantMs);
    const BackupResult second = save(kInstantMs + 500);
    ASSERT_FALSE(first.error);
    ASSERT_FALSE(second.error);
    // Sorted by name, the later file comes first, because '-' in "-2.json" precedes '.' in
    // ".json".
    EXPECT_EQ(names(), (QStringList{"backup-2026-12-14_09-00-05Z-ttyUSB0-2.json",
                                    "backup-2026-12-14_09-00-05Z-ttyUSB0.json"}));
    // The stored times keep the milliseconds, .123 and .623, so the two backup parts differ
    // although the words in them are the same.
    EXPECT_NE(read(first.path).backup, read(second.path).backup) << "the first was not replaced";
}

// Nothing is left behind by a backup that failed, and the error says what and where.
TEST_F(SettingsBackupTest, AFolderThatCannotBeMadeIsTheError) {
    // A plain file stands where a parent folder is needed, so creation fails even for a user whom
    // permissions would not stop.
    QFile blocker(m_dir.filePath("not-a-folder"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    const QString folder = blocker.fileName() + "/backups";
    const BackupResult backup = saveSettingsBackup(folder, QDateTime::fromMSecsSinceEpoch(kInstantMs).toUTC(),
                                                   "/dev/ttyUSB0", heldBeyondTheFields(), UnitSettings{});
    EXPECT_EQ(backup.error.kind, FileError::Kind::CreateFolder);
    EXPECT_EQ(backup.error.path, folder);
    EXPECT_TRUE(backup.path.isEmpty());
    EXPECT_EQ(names(), QStringList{"not-a-folder"});
}

// The settings are what the fields can show; "held" keeps the unit's own words, to be put back as they were.
TEST_F(SettingsBackupTest, KeepsTheUnitsOwnWordsForARestore) {
    const BackupResult backup = save(kInstantMs);
    ASSERT_FALSE(backup.error);
    const SettingsFile file = read(backup.path);
    // The two parts must disagree here: the settings are clamped, while the held part still has
    // values such as range 5000 and frequency code 150.
    EXPECT_EQ(file.settings, clampedToEditableRange(heldBeyondTheFields().settings));
    const HeldSettingsParse held = heldSettingsOfBackup(file);
    ASSERT_TRUE(held.settings) << englishText(held.error).toStdString();
    EXPECT_EQ(*held.settings, heldBeyondTheFields().settings);
}

TEST_F(SettingsBackupTest, AFileWithoutTheUnitsWordsIsNoBackup) {
    const QString noBackup =
        QStringLiteral("no \"backup.held\" (what the unit held before a write): not a backup");
    // QJsonObject::value() returns a copy, so the edited object has to be inserted again. The edit
    // is captured by value because the returned function runs later, from the table.
    const auto editHeld = [](const std::function<void(QJsonObject&)>& edit) {
        return [edit](QJsonObject& backup) {
            QJsonObject held = backup.value("held").toObject();
            edit(held);
            backup.insert("held", held);
        };
    };
    const auto editLine = [&](int index, const char* key, int value) {
        return editHeld([=](QJsonObject& held) {
            QJsonArray lines = held.value("lines").toArray();
            QJsonObject line = lines[index].toObject();
            line.insert(key, value);
            lines[index] = line;
            held.insert("lines", lines);
        });
    };
    struct Case {
        const char* name;
        std::function<void(QJsonObject&)> edit;  // of the "backup" part; none: a plain settings file
        QString error;
    };
    const std::vector<Case> cases{
        {"a plain settings file", nullptr, noBackup},
        {"no held part", [](QJsonObject& backup) { backup.remove("held"); }, noBackup},
        {"held is no object", [](QJsonObject& backup) { backup.insert("held", 5); },
         "\"backup.held\" must be an object, not 5"},
        {"a word beyond 16 bits", editLine(1, "range", 65536),
         "\"backup.held.lines[1].range\" is 65536, outside 0..65535"},
        {"a frequency beyond a byte", editHeld([](QJsonObject& held) { held.insert("frequencyCode", 256); }),
         "\"backup.held.frequencyCode\" is 256, outside 0..255"},
        {"a field missing", editHeld([](QJsonObject& held) { held.remove("intervalMinutes"); }),
         "missing field \"backup.held.intervalMinutes\""},
        {"an unknown field", editHeld([](QJsonObject& held) { held.insert("extra", 1); }),
         "unknown field \"backup.held.extra\""},
    };
    const BackupResult backup = save(kInstantMs);
    ASSERT_FALSE(backup.error);
    const SettingsFile saved = read(backup.path);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case keeps one edit from reaching the next; the changed part goes
        // straight to heldSettingsOfBackup(), without being written or parsed again.
        SettingsFile file = saved;
        if (c.edit) {
            c.edit(*file.backup);
        } else {
            file.backup.reset();
        }
        const HeldSettingsParse held = heldSettingsOfBackup(file);
        EXPECT_FALSE(held.settings);
        EXPECT_EQ(englishText(held.error), c.error);
    }
}

}  // namespace
