#include <gtest/gtest.h>

#include "qt_printers.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QDir>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "recording_reader.h"
#include "recording_samples.h"
#include "settings_backup.h"
#include "test_recorder.h"

using namespace zorvik;
using namespace zorvik::recording_samples;

namespace {

// A forked child that reports to the test through a pipe, a line at a time. It never returns into the
// test framework: it ends with _exit when `body` returns.
class Child {
public:
    explicit Child(const std::function<void(FILE* report)>& body) {
        int fds[2];
        if (pipe(fds) != 0) {
            return;
        }
        m_pid = fork();
        if (m_pid == 0) {
            close(fds[0]);
            FILE* report = fdopen(fds[1], "w");
            setvbuf(report, nullptr, _IOLBF, 0);
            body(report);
            std::fflush(report);
            _exit(0);
        }
        close(fds[1]);
        m_reports = fdopen(fds[0], "r");
    }
    ~Child() {
        kill();
        if (m_reports) {
            std::fclose(m_reports);
        }
    }

    bool started() const { return m_pid > 0 && m_reports; }

    // The next line reported, or nothing once the child has ended and every line is read.
    std::optional<std::string> next() {
        char* line = nullptr;
        std::size_t capacity = 0;
        const ssize_t size = getline(&line, &capacity, m_reports);
        std::optional<std::string> text;
        if (size > 0) {
            text.emplace(line, static_cast<std::size_t>(size - 1));
        }
        std::free(line);
        return text;
    }

    std::vector<std::string> rest() {
        std::vector<std::string> lines;
        while (std::optional<std::string> line = next()) {
            lines.push_back(*line);
        }
        return lines;
    }

    void kill() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }

private:
    pid_t m_pid = -1;
    FILE* m_reports = nullptr;
};

// A test killed mid-run keeps every row it had reported written; the one being written, if torn, is
// skipped with a message.
TEST(RecordingDurability, KeepsEveryWrittenRowWhenTheProgramIsKilled) {
    QTemporaryDir folder;
    Child child([&folder](FILE* report) {
        TestRecorder recorder(folder.path(), kStart, facts());
        for (int sample = 0; recorder.append(tickNumber(sample)).outcome == RecordingWrite::Outcome::Written;
             ++sample) {
            std::fprintf(report, "%d\n", sample);
        }
    });
    ASSERT_TRUE(child.started());
    constexpr int kReportsBeforeKill = 200;
    for (int i = 0; i < kReportsBeforeKill; ++i) {
        ASSERT_TRUE(child.next()) << "the child stopped writing after " << i << " rows";
    }
    child.kill();
    const int reported = kReportsBeforeKill + static_cast<int>(child.rest().size());

    const QStringList files = QDir(folder.path()).entryList(QDir::Files);
    ASSERT_EQ(files, QStringList{"test-2026-12-14_11-00-05Z.csv"});
    const QString path = folder.filePath(files[0]);
    const Recording recording = loadRecordingFile(path);
    // The child may have written one row more than it could report.
    ASSERT_GE(static_cast<int>(recording.ticks.size()), reported);
    ASSERT_LE(static_cast<int>(recording.ticks.size()), reported + 1);
    for (int i = 0; i < static_cast<int>(recording.ticks.size()); ++i) {
        ASSERT_EQ(recording.ticks[i], tickNumber(i));
    }
    EXPECT_EQ(recording.summary.facts, facts());

    // A row torn by the kill (or by a power cut) ends the file without its line end.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write(QByteArray::fromStdString(formatRecordingRow(tickNumber(99999)).substr(0, 40)));
    file.close();
    const Recording torn = loadRecordingFile(path);
    EXPECT_EQ(torn.ticks, recording.ticks);
    ASSERT_EQ(torn.summary.issues.size(), 1u);
    EXPECT_EQ(torn.summary.issues[0].line, static_cast<std::int64_t>(recording.ticks.size()) + 2);
    EXPECT_EQ(torn.summary.issues[0].reason, RecordingIssue::Reason::CutShort);
}

struct FullDisk {
    const char* name;
    bool needsRoot;
    // Runs in the child: makes `folder` hold no more than 16 KiB.
    bool (*limit)(const QString& folder);
    const char* error;
};

void PrintTo(const FullDisk& disk, std::ostream* out) {
    *out << disk.name;
}

class RecordingOnAFullDisk : public ::testing::TestWithParam<FullDisk> {
protected:
    void SetUp() override {
        if (GetParam().needsRoot && geteuid() != 0) {
            GTEST_SKIP() << GetParam().name << " needs root";
        }
        ASSERT_TRUE(QDir().mkpath(folder));
    }

    // Runs in the child: false, with the reason reported, when the folder could not be limited.
    bool limitFolder(FILE* report) const {
        if (GetParam().limit(folder)) {
            return true;
        }
        std::fprintf(report, "no limit: %s\n", std::strerror(errno));
        return false;
    }

    QTemporaryDir root;
    const QString folder = root.filePath("full");
};

// The first failing append says why, every later one is not tried; the rows before it stay readable.
TEST_P(RecordingOnAFullDisk, ReportsItOnceAndStopsTrying) {
    const FullDisk& disk = GetParam();
    constexpr int kAppends = 1000;
    Child child([&](FILE* report) {
        if (!limitFolder(report)) {
            return;
        }
        TestRecorder recorder(folder, kStart, facts());
        for (int sample = 0; sample < kAppends; ++sample) {
            const RecordingWrite write = recorder.append(tickNumber(sample));
            std::fprintf(report, "%d %s\n", static_cast<int>(write.outcome), qPrintable(write.error.text()));
        }
        const Recording recording = loadRecordingFile(recorder.filePath());
        std::fprintf(report, "read %zu\n", recording.ticks.size());
        for (const RecordingIssue& issue : recording.summary.issues) {
            std::fprintf(report, "issue %d\n", static_cast<int>(issue.reason));
        }
    });
    ASSERT_TRUE(child.started());
    const std::vector<std::string> lines = child.rest();
    ASSERT_GE(lines.size(), std::size_t{kAppends + 1}) << (lines.empty() ? "" : lines[0]);

    const auto outcome = [&lines](int i) { return lines[i].substr(0, 2); };
    int written = 0;
    while (written < kAppends && outcome(written) == "0 ") {
        ++written;
    }
    EXPECT_GT(written, 10);
    ASSERT_LT(written, kAppends);
    ASSERT_EQ(outcome(written), "1 ");
    EXPECT_NE(lines[written].find(disk.error), std::string::npos) << lines[written];
    for (int i = written + 1; i < kAppends; ++i) {
        ASSERT_EQ(lines[i], "2 ") << "append " << i;
    }
    EXPECT_EQ(lines[kAppends], "read " + std::to_string(written));
    // The row the disk had no room for may be there in part: it is skipped, and said so.
    ASSERT_LE(lines.size(), std::size_t{kAppends + 2});
    if (lines.size() == kAppends + 2) {
        EXPECT_EQ(lines[kAppends + 1],
                  "issue " + std::to_string(static_cast<int>(RecordingIssue::Reason::CutShort)));
    }
}

// A first row larger than the disk has room for: the recording fails at once and leaves no file.
TEST_P(RecordingOnAFullDisk, LeavesNoFileWhenTheFirstRowDoesNotFit) {
    Child child([&](FILE* report) {
        if (!limitFolder(report)) {
            return;
        }
        TestFacts large = facts();
        large.port = QString(32 * 1024, QLatin1Char('p'));
        TestRecorder recorder(folder, kStart, large);
        const RecordingWrite write = recorder.append(tickNumber(1));
        std::fprintf(report, "%d %s\n", static_cast<int>(write.outcome), qPrintable(write.error.text()));
        std::fprintf(report, "files %lld\n",
                     static_cast<long long>(QDir(folder).entryList(QDir::Files).size()));
    });
    ASSERT_TRUE(child.started());
    const std::vector<std::string> lines = child.rest();
    ASSERT_EQ(lines.size(), 2u) << (lines.empty() ? "" : lines[0]);
    EXPECT_EQ(lines[0].substr(0, 2), "1 ") << lines[0];
    EXPECT_NE(lines[0].find(GetParam().error), std::string::npos) << lines[0];
    EXPECT_EQ(lines[1], "files 0");
}

// A backup larger than the disk has room for is cut short: it is said why, and nothing is left under its
// name for a restore to find.
TEST_P(RecordingOnAFullDisk, LeavesNoBackupCutShort) {
    Child child([&](FILE* report) {
        if (!limitFolder(report)) {
            return;
        }
        // The port goes into the backup whole and only its last part into the file's name.
        const QString port = QString(20 * 1024, QLatin1Char('p')) + QStringLiteral("/ttyUSB0");
        const BackupResult backup = saveSettingsBackup(folder, kStart, port, SettingsReply{}, UnitSettings{});
        std::fprintf(report, "%s\n", qPrintable(backup.error.text()));
        std::fprintf(report, "path \"%s\" files %lld\n", qPrintable(backup.path),
                     static_cast<long long>(QDir(folder).entryList(QDir::Files).size()));
    });
    ASSERT_TRUE(child.started());
    const std::vector<std::string> lines = child.rest();
    ASSERT_EQ(lines.size(), 2u) << (lines.empty() ? "" : lines[0]);
    EXPECT_EQ(lines[0], "cannot write " + folder.toStdString() +
                            "/backup-2026-12-14_11-00-05Z-ttyUSB0.json: " + GetParam().error);
    EXPECT_EQ(lines[1], "path \"\" files 0");
}

bool fillableTmpfs(const QString& folder) {
    // A mount namespace of its own, so that the mount goes with the child.
    return unshare(CLONE_NEWNS) == 0 && mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount("tmpfs", folder.toLocal8Bit().constData(), "tmpfs", 0, "size=16k") == 0;
}

bool fileSizeLimit(const QString&) {
    const rlimit limit{16 * 1024, 16 * 1024};
    // Without this the kernel kills the program instead of failing the write with EFBIG.
    std::signal(SIGXFSZ, SIG_IGN);
    return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

INSTANTIATE_TEST_SUITE_P(
    Disks, RecordingOnAFullDisk,
    ::testing::Values(FullDisk{"tmpfs", true, fillableTmpfs, "No space left on device"},
                      FullDisk{"file_size_limit", false, fileSizeLimit, "File too large"}),
    [](const ::testing::TestParamInfo<FullDisk>& info) { return std::string(info.param.name); });

}  // namespace
