#include <gtest/gtest.h>

#include "qt_printers.h"

#include <windows.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "data_folders.h"
#include "dated_file.h"
#include "file_error_text.h"
#include "file_kind.h"
#include "keep_awake.h"
#include "open_file_name.h"
#include "port_presence_windows.h"
#include "sync_to_disk.h"
#include "system_error.h"
#include "test_recorder.h"

// What the Windows build does in its own files: how a pulled adapter is told from a quiet line, keeping
// the PC awake, the data folder, how paths show in messages, how a recorded row is put on the disk and how
// its file is watched, and what a path names.
using namespace zorvik;

namespace {

// What the system says of the port in the presence check, played by the two calls below.
struct SystemSays {
    DWORD commStateError = ERROR_SUCCESS;
    DWORD listError = ERROR_SUCCESS;
};
SystemSays commStateRefused(DWORD error) {
    SystemSays says;
    says.commStateError = error;
    return says;
}
SystemSays notListed(DWORD error) {
    SystemSays says;
    says.listError = error;
    return says;
}
SystemSays g_systemSays;
HANDLE g_handleAsked = nullptr;
std::wstring g_nameAsked;

BOOL WINAPI playedClearCommError(HANDLE handle, LPDWORD, LPCOMSTAT) {
    g_handleAsked = handle;
    ::SetLastError(g_systemSays.commStateError);
    return g_systemSays.commStateError == ERROR_SUCCESS;
}

DWORD WINAPI playedQueryDosDevice(LPCWSTR name, LPWSTR target, DWORD size) {
    g_nameAsked = name;
    ::SetLastError(g_systemSays.listError);
    if (g_systemSays.listError != ERROR_SUCCESS || size < 2) {
        return 0;
    }
    target[0] = L'\0';
    target[1] = L'\0';
    return 2;
}

TEST(WindowsPortPresence, APortIsGoneWhenItsHandleRefusesItsStateOrItsNameIsNoLongerListed) {
    PortPresenceCalls played;
    played.clearCommError = playedClearCommError;
    played.queryDosDevice = playedQueryDosDevice;
    const HANDLE handle = reinterpret_cast<HANDLE>(0x1234);
    struct Case {
        const char* name;
        QString port;
        SystemSays says;
        std::optional<DWORD> gone;
    };
    const std::vector<Case> cases = {
        {"listed", QStringLiteral("COM5"), {}, std::nullopt},
        {"listed, opened under its device name", QStringLiteral("\\\\.\\COM5"), {}, std::nullopt},
        {"no longer listed", QStringLiteral("COM5"), notListed(ERROR_FILE_NOT_FOUND), ERROR_FILE_NOT_FOUND},
        {"comm state refused", QStringLiteral("COM5"), commStateRefused(ERROR_ACCESS_DENIED),
         ERROR_ACCESS_DENIED},
        {"comm state refused as Wine does for a closed pseudo-terminal", QStringLiteral("COM5"),
         commStateRefused(ERROR_NOT_READY), ERROR_NOT_READY},
    };
    for (const Case& c : cases) {
        g_systemSays = c.says;
        g_handleAsked = nullptr;
        g_nameAsked.clear();
        EXPECT_EQ(portGone(handle, dosDeviceName(c.port), played), c.gone) << c.name;
        EXPECT_EQ(g_handleAsked, handle) << c.name;
        if (c.says.commStateError == ERROR_SUCCESS) {
            EXPECT_EQ(g_nameAsked, L"COM5") << c.name;
        }
    }
}

// SetThreadExecutionState gives the state before the call. Without ES_CONTINUOUS a call only resets the
// idle timer once and leaves the held state as it was, so it reads the state.
EXECUTION_STATE heldState() {
    return ::SetThreadExecutionState(ES_SYSTEM_REQUIRED);
}

TEST(WindowsKeepAwake, HoldsTheSystemButNotTheScreenAwakeWhileItLives) {
    constexpr EXECUTION_STATE kAsked = ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED;
    std::optional<KeepAwake> awake;
    awake.emplace();
    EXPECT_EQ(heldState() & kAsked, ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
    awake.reset();
    EXPECT_EQ(heldState() & kAsked, ES_CONTINUOUS);
}

// Recordings grow to megabytes and stay on the PC; backups are small and roam with the profile. Recordings
// of earlier versions are where both used to be.
TEST(WindowsDataFolders, RecordingsInLocalAppDataAndBackupsInAppData) {
    const QString appData = QDir::fromNativeSeparators(qEnvironmentVariable("APPDATA"));
    const QString localAppData = QDir::fromNativeSeparators(qEnvironmentVariable("LOCALAPPDATA"));
    ASSERT_FALSE(appData.isEmpty());
    ASSERT_FALSE(localAppData.isEmpty());
    ASSERT_NE(appData, localAppData);
    EXPECT_EQ(roamingDataFolder(), appData + QStringLiteral("/zorvik-configurator"));
    EXPECT_EQ(localDataFolder(), localAppData + QStringLiteral("/zorvik-configurator"));
    EXPECT_EQ(defaultRecordingsFolder(), localAppData + QStringLiteral("/zorvik-configurator/recordings"));
    EXPECT_EQ(defaultBackupsFolder(), appData + QStringLiteral("/zorvik-configurator/backups"));
    EXPECT_EQ(earlierRecordingsFolder(), appData + QStringLiteral("/zorvik-configurator/recordings"));
}

// Qt hands paths around with slashes; the window's log and the tool's messages show them as Windows does.
TEST(WindowsPathsInMessages, UseBackslashes) {
    FileError error;
    error.kind = FileError::Kind::CreateFolder;
    error.path = QStringLiteral("C:/Users/op/backups");
    EXPECT_EQ(fileErrorText(error), QStringLiteral("не удалось создать папку C:\\Users\\op\\backups"));
    EXPECT_EQ(error.text(), QStringLiteral("cannot create the folder C:\\Users\\op\\backups"));
}

// Qt's file calls set no errno on Windows: a file error carries the Win32 error code, and both programs
// end their line with the system's words for it.
TEST(WindowsFileErrors, EndWithTheSystemsReason) {
    QTemporaryDir folder;
    const QString plainFile = folder.filePath(QStringLiteral("backups"));
    {
        QFile file(plainFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    DatedName name;
    name.stem = QStringLiteral("backup");
    name.time = QDateTime::currentDateTimeUtc();
    name.extension = QStringLiteral(".json");
    QFile created;
    struct Case {
        const char* name;
        FileError error;
        FileError::Kind kind;
        DWORD errorNumber;
    };
    const std::vector<Case> cases = {
        {"a folder where a file is", createDatedFile(created, plainFile, name), FileError::Kind::CreateFolder,
         ERROR_ALREADY_EXISTS},
        {"a file in a folder that is not there",
         TestRecorder(folder.filePath(QStringLiteral("нет такой/запись.csv"))).create(),
         FileError::Kind::CreateFile, ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.error.kind, c.kind);
        EXPECT_EQ(c.error.errorNumber, static_cast<int>(c.errorNumber));
        const QString reason = systemErrorText(c.error.errorNumber);
        EXPECT_FALSE(reason.isEmpty());
        EXPECT_TRUE(c.error.text().endsWith(QStringLiteral(": ") + reason)) << c.error.text().toStdString();
        EXPECT_TRUE(fileErrorText(c.error).endsWith(QStringLiteral(": ") + reason))
            << fileErrorText(c.error).toStdString();
        std::printf("%s: %s\n", c.name, c.error.text().toUtf8().constData());
    }
}

TEST(WindowsSyncToDisk, SyncsAFileOpenForWritingAndSaysWhyItCannotSyncOneOpenForReading) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("запись.csv"));
    QFile written(path);
    ASSERT_TRUE(written.open(QIODevice::Append | QIODevice::Unbuffered));
    ASSERT_EQ(written.write("time,sample\n"), 12);
    QFile read(path);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    struct Case {
        const char* name;
        const QFile& file;
        int expected;
    };
    const std::vector<Case> cases = {
        {"open for writing", written, 0},
        {"open for reading only", read, ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(syncToDisk(c.file), c.expected) << c.name;
    }
}

TEST(WindowsOpenFileName, TellsWhetherTheNameStillLeadsToTheOpenFile) {
    QTemporaryDir first;
    QTemporaryDir second;
    for (const QTemporaryDir* folder : {&first, &second}) {
        QFile file(folder->filePath(QStringLiteral("test.csv")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString start = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(first.path()));
    // A relative name, so that changing the current folder makes it lead to the other folder's file.
    QFile file(QStringLiteral("test.csv"));
    ASSERT_TRUE(file.open(QIODevice::Append));

    struct Case {
        const char* name;
        std::function<void()> change;
        bool stillNamed;
    };
    const std::vector<Case> cases = {
        {"left alone", [] {}, true},
        // Windows keeps an open file from going: the loss the Linux build watches for cannot happen.
        {"delete refused", [&] { EXPECT_FALSE(QFile::remove(first.filePath(QStringLiteral("test.csv")))); },
         true},
        {"name leads to another file", [&] { ASSERT_TRUE(QDir::setCurrent(second.path())); }, false},
    };
    for (const Case& c : cases) {
        c.change();
        EXPECT_EQ(stillHasItsName(file), c.stillNamed) << c.name;
    }
    QDir::setCurrent(start);
}

TEST(WindowsFileKind, NamesWhatAPathIsWithoutOpeningIt) {
    QTemporaryDir folder;
    const QString regular = folder.filePath(QStringLiteral("запись теста.csv"));
    QFile file(regular);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    struct Case {
        QString path;
        FileKind expected;
    };
    const std::vector<Case> cases = {
        {regular, FileKind::Regular},
        {folder.path(), FileKind::Folder},
        {folder.filePath(QStringLiteral("нет такого.csv")), FileKind::Missing},
        {QStringLiteral("NUL"), FileKind::Device},
        {folder.filePath(QStringLiteral("COM1.csv")), FileKind::Device},
        {QStringLiteral("\\\\.\\COM5"), FileKind::Device},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fileKindOf(c.path), c.expected) << c.path.toStdString();
    }
}

}  // namespace
