#include <gtest/gtest.h>

#include "qt_printers.h"

#include <windows.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cwchar>
#include <thread>
#include <vector>

#include "english_findings.h"
#include "recording_reader.h"
#include "recording_samples.h"
#include "settings_backup.h"
#include "settings_file_reader.h"
#include "test_recorder.h"
#include "win32_path_windows.h"

// What the Windows build does with its files where a PC differs from a test folder: other programs
// opening each new file (an antivirus, a sync client), and paths longer than MAX_PATH.
using namespace zorvik;
using namespace zorvik::recording_samples;

namespace {

// Plays an antivirus: opens each file the moment it appears in `folder`, for reading and without
// letting it be deleted or replaced, and holds it until the scanner stops.
class Scanner {
public:
    explicit Scanner(const QString& folder) : m_folder(QDir::toNativeSeparators(folder).toStdWString()) {
        m_watched = ::CreateFileW(m_folder.c_str(), FILE_LIST_DIRECTORY,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
        m_overlapped.hEvent = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
        // Asked here, before any file is made: from then on the system keeps every change for the watch.
        if (m_watched != INVALID_HANDLE_VALUE && m_overlapped.hEvent && askForChanges()) {
            m_thread = std::thread([this] { watch(); });
        }
    }
    ~Scanner() {
        stop();
        for (HANDLE held : m_held) {
            ::CloseHandle(held);
        }
        ::CloseHandle(m_watched);
        ::CloseHandle(m_overlapped.hEvent);
    }
    bool watching() const { return m_thread.joinable(); }

    // Once every file made before has been seen: how many it opened.
    std::size_t stop() {
        if (m_thread.joinable()) {
            ::CloseHandle(::CreateFileW((m_folder + L"\\" + kStopName).c_str(), GENERIC_WRITE, 0, nullptr,
                                        CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr));
            m_thread.join();
        }
        return m_held.size();
    }

private:
    static constexpr const wchar_t* kStopName = L"scanner-stop";

    bool askForChanges() {
        return ::ReadDirectoryChangesW(m_watched, m_changes, sizeof m_changes, FALSE,
                                       FILE_NOTIFY_CHANGE_FILE_NAME, nullptr, &m_overlapped, nullptr);
    }

    void watch() {
        DWORD size = 0;
        bool stopping = false;
        while (!stopping && ::GetOverlappedResult(m_watched, &m_overlapped, &size, TRUE)) {
            for (DWORD offset = 0; size > 0;) {
                const auto* change = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(m_changes + offset);
                const std::wstring name(change->FileName, change->FileNameLength / sizeof(wchar_t));
                if (name == kStopName) {
                    stopping = true;
                } else if (change->Action == FILE_ACTION_ADDED) {
                    const HANDLE file =
                        ::CreateFileW((m_folder + L"\\" + name).c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
                    if (file != INVALID_HANDLE_VALUE) {
                        m_held.push_back(file);
                    }
                }
                if (change->NextEntryOffset == 0) {
                    break;
                }
                offset += change->NextEntryOffset;
            }
            stopping = stopping || !askForChanges();
        }
    }

    std::wstring m_folder;
    HANDLE m_watched = INVALID_HANDLE_VALUE;
    OVERLAPPED m_overlapped{};
    alignas(DWORD) char m_changes[16 * 1024];
    std::vector<HANDLE> m_held;
    std::thread m_thread;
};

// Windows refuses to replace or rename a file another program holds this way: a backup is written in
// the file that took its name, so it is kept whole all the same.
TEST(WindowsBackup, IsKeptWhileAScannerHoldsEachNewFile) {
    QTemporaryDir folder;
    constexpr int kBackups = 10;
    SettingsReply held;
    held.settings.intervalMinutes = 17;
    {
        Scanner scanner(folder.path());
        ASSERT_TRUE(scanner.watching());
        for (int i = 0; i < kBackups; ++i) {
            const QDateTime time = QDateTime::fromMSecsSinceEpoch(1'797'238'805'000 + i * 1000LL).toUTC();
            const BackupResult backup =
                saveSettingsBackup(folder.path(), time, QStringLiteral("COM5"), held, UnitSettings{});
            EXPECT_FALSE(backup.error) << i << ": " << backup.error.text().toStdString();
            const SettingsFileParse read = readSettingsFile(backup.path);
            ASSERT_TRUE(read.file) << i << ": " << englishText(read.error).toStdString();
            EXPECT_EQ(read.file->settings.intervalMinutes, 17);
        }
        EXPECT_EQ(scanner.stop(), std::size_t{kBackups}) << "the scanner saw every backup as it appeared";
    }
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), kBackups);
}

// A path as the program's own Win32 calls take it: whole, and in the long form.
TEST(WindowsPath, IsWholeAndInTheLongForm) {
    QTemporaryDir current;
    const QString start = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(current.path()));
    const QString here = QDir::toNativeSeparators(QDir::currentPath());
    const QString deep = QString(120, QLatin1Char('a')) + QLatin1Char('/') + QString(150, QLatin1Char('b'));
    struct Case {
        const char* name;
        QString path;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"on a drive", "C:/Users/op/rec/test.csv", "\\\\?\\C:\\Users\\op\\rec\\test.csv"},
        {"short, with . and ..", "C:\\Users\\op\\..\\op\\.\\rec\\test.csv",
         "\\\\?\\C:\\Users\\op\\rec\\test.csv"},
        {"Cyrillic", "C:/Записи/тест.csv", "\\\\?\\C:\\Записи\\тест.csv"},
        {"beyond MAX_PATH", "C:/" + deep + "/test.csv",
         "\\\\?\\C:\\" + QDir::toNativeSeparators(deep) + "\\test.csv"},
        {"on a share", "//server/share/rec/test.csv", "\\\\?\\UNC\\server\\share\\rec\\test.csv"},
        {"on a share, with ..", "\\\\server\\share\\rec\\..\\test.csv",
         "\\\\?\\UNC\\server\\share\\test.csv"},
        {"relative", "rec/test.csv", "\\\\?\\" + here + "\\rec\\test.csv"},
        {"relative, with ..", "rec/../test.csv", "\\\\?\\" + here + "\\test.csv"},
        // The long form is taken as it stands: ".." in it is a name.
        {"in the long form already", "\\\\?\\C:\\rec\\..\\test.csv", "\\\\?\\C:\\rec\\..\\test.csv"},
        {"on a share in the long form already", "\\\\?\\UNC\\server\\share\\test.csv",
         "\\\\?\\UNC\\server\\share\\test.csv"},
        {"a device", "\\\\.\\COM5", "\\\\.\\COM5"},
        {"a name Windows takes for a device", "C:/rec/COM1.csv", "\\\\.\\COM1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QString::fromStdWString(win32Path(c.path)), c.expected) << c.name;
    }
    QDir::setCurrent(start);
}

// Windows refuses a name of MAX_PATH characters or more unless it is in the long form (or long paths are
// enabled for the system and the program); Wine does not, so these play it.
bool refusedAsWindowsDoes(LPCWSTR name) {
    return std::wcslen(name) >= MAX_PATH && std::wcsncmp(name, L"\\\\?\\", 4) != 0;
}

HANDLE WINAPI createFileAsWindows(LPCWSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                  DWORD disposition, DWORD flags, HANDLE templateFile) {
    if (refusedAsWindowsDoes(name)) {
        ::SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    return ::CreateFileW(name, access, share, security, disposition, flags, templateFile);
}

DWORD WINAPI getFileAttributesAsWindows(LPCWSTR name) {
    if (refusedAsWindowsDoes(name)) {
        ::SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    return ::GetFileAttributesW(name);
}

TEST(WindowsLongPath, TheOwnCallsReachAFileBeyondMaxPath) {
    FileNameCalls limited;
    limited.createFile = createFileAsWindows;
    limited.getFileAttributes = getFileAttributesAsWindows;
    QTemporaryDir root;
    const QString longFolder =
        root.filePath(QString(120, QLatin1Char('a')) + QLatin1Char('/') + QString(120, QLatin1Char('b')));
    ASSERT_TRUE(QDir().mkpath(longFolder));
    const QString longName = longFolder + QStringLiteral("/test.csv");
    ASSERT_GE(longName.size(), MAX_PATH);
    ASSERT_EQ(getFileAttributesAsWindows(QDir::toNativeSeparators(longName).toStdWString().c_str()),
              INVALID_FILE_ATTRIBUTES)
        << "the played system refuses the name as it stands";
    for (const QString& name : {root.filePath(QStringLiteral("test.csv")), longName}) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString();
        EXPECT_TRUE(stillHasItsName(file, limited)) << name.toStdString();
        EXPECT_EQ(fileKindOf(name, limited), FileKind::Regular) << name.toStdString();
        EXPECT_EQ(fileKindOf(QFileInfo(name).path(), limited), FileKind::Folder) << name.toStdString();
    }
}

// Each tick asks whether the recording still has its name: a deep folder must not make it look removed.
TEST(WindowsLongPath, ARecordingBeyondMaxPathKeepsEveryRow) {
    QTemporaryDir root;
    const QString folder =
        root.filePath(QString(80, QLatin1Char('a')) + QStringLiteral("/записи ") +
                      QString(80, QLatin1Char('b')) + QLatin1Char('/') + QString(80, QLatin1Char('c')));
    constexpr int kTicks = 5;
    QString path;
    {
        TestRecorder recorder(folder, kStart, facts());
        for (int sample = 0; sample < kTicks; ++sample) {
            const RecordingWrite write = recorder.append(tickNumber(sample));
            EXPECT_EQ(write.outcome, RecordingWrite::Outcome::Written)
                << sample << ": " << write.error.text().toStdString();
        }
        path = recorder.filePath();
    }
    ASSERT_GE(path.size(), 280);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"test-2026-12-14_11-00-05Z.csv"});
    const Recording recording = loadRecordingFile(path);
    EXPECT_TRUE(recording.summary.issues.empty());
    ASSERT_EQ(recording.ticks.size(), std::size_t{kTicks});
    for (int sample = 0; sample < kTicks; ++sample) {
        EXPECT_EQ(recording.ticks[sample], tickNumber(sample));
    }
}

}  // namespace
