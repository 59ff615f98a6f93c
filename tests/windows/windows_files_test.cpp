#include <gtest/gtest.h>

#include "qt_printers.h"

#include <windows.h>

#include <QDir>
#include <QTemporaryDir>
#include <thread>
#include <vector>

#include "settings_backup.h"
#include "settings_file_reader.h"

// What the Windows build does with its files where a PC differs from a test folder: other programs
// opening each new file (an antivirus, a sync client).
using namespace zorvik;

namespace {

// Plays an antivirus: opens each file the moment it appears in `folder`, for reading and without
// letting it be deleted or replaced, and holds it until the scanner stops.
class Scanner {
public:
    explicit Scanner(const QString& folder) : m_folder(QDir::toNativeSeparators(folder).toStdWString()) {
        m_watched = ::CreateFileW(m_folder.c_str(), FILE_LIST_DIRECTORY,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (m_watched != INVALID_HANDLE_VALUE) {
            m_thread = std::thread([this] { watch(); });
        }
    }
    ~Scanner() {
        stop();
        for (HANDLE held : m_held) {
            ::CloseHandle(held);
        }
        ::CloseHandle(m_watched);
    }
    bool watching() const { return m_watched != INVALID_HANDLE_VALUE; }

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

    void watch() {
        alignas(DWORD) char changes[16 * 1024];
        DWORD size = 0;
        bool stopping = false;
        while (!stopping && ::ReadDirectoryChangesW(m_watched, changes, sizeof changes, FALSE,
                                                    FILE_NOTIFY_CHANGE_FILE_NAME, &size, nullptr, nullptr)) {
            for (DWORD offset = 0; size > 0;) {
                const auto* change = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(changes + offset);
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
        }
    }

    std::wstring m_folder;
    HANDLE m_watched = INVALID_HANDLE_VALUE;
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
            ASSERT_TRUE(read.file) << i << ": " << read.error.toStdString();
            EXPECT_EQ(read.file->settings.intervalMinutes, 17);
        }
        EXPECT_EQ(scanner.stop(), std::size_t{kBackups}) << "the scanner saw every backup as it appeared";
    }
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), kBackups);
}

}  // namespace
