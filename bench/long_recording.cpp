/*
 * Makes a long artificial test recording and times commands run as child processes. The ticks are
 * computed from their index alone, so each call gives the same ones, and writeLongTest() stores
 * them together with longTestFacts(). The timers start a command directly, without a shell,
 * discard its stderr and wait for its end; they return elapsed seconds, or -1 when it cannot start
 * or does not exit with status 0.
 */
#include "long_recording.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <vector>

using namespace zorvik;

namespace bench {
namespace {

constexpr std::int64_t kTickMs = 5000;
// Above the 0..4095 that the wandering levels stay within, so an over-limit word cannot be
// mistaken for an ordinary one.
constexpr std::uint16_t kOverLimitWord = 5000;
// 2026-12-14T11:00:05Z.
constexpr std::int64_t kStartMs = 1'797'246'005'000;

}  // namespace

std::vector<RecordedTick> longTest() {
    std::vector<RecordedTick> ticks(kLongTestTicks);
    LineWords wandering{2000, 2100, 2200, 2300};
    for (int i = 0; i < kLongTestTicks; ++i) {
        RecordedTick& tick = ticks[i];
        // The i % 7 adds 0 to 6 ms of jitter, far less than a tick, so times still rise strictly:
        // the closest two neighbours are 4994 ms apart.
        tick.timeMs = kStartMs + kTickMs * i + i % 7;
        tick.sample = i + 1;
        tick.calibration = {static_cast<std::uint16_t>(1900 + i / 10000 % 50), 1985, 2040, 1970};
        if (i % 997 == 3) {
            tick.status = TickStatus::ReceiveError;
        } else if (i % 1009 == 5) {
            tick.status = TickStatus::ChecksumError;
            tick.computedChecksum = static_cast<std::uint8_t>(i);
            // One more than the computed sum, so the two differ even where the byte wraps: 5 and 6
            // at i = 5, 255 and 0 when i ends in 255.
            tick.receivedChecksum = static_cast<std::uint8_t>(i + 1);
        } else {
            for (int line = 0; line < kLineCount; ++line) {
                // Moves each line by -30 to +30. Adding 4096 before the remainder keeps the sum
                // from going negative: a level of 0 with a step of -30 becomes 4066. At i = 0 the
                // first line goes from 2000 to 1970. Error ticks skip this, so the walk resumes
                // where it stopped.
                wandering[line] =
                    static_cast<std::uint16_t>((wandering[line] + (i * (line + 3)) % 61 - 30 + 4096) % 4096);
            }
            tick.levels = wandering;
            if (i % 1013 == 7) {
                tick.status = TickStatus::OverLimit;
                // Bits 1 and 2 match the two levels overwritten below. Only the tick's copy
                // changes; the walk goes on from the ordinary values.
                tick.overLimitMask = 0b0110;
                tick.levels[1] = kOverLimitWord;
                tick.levels[2] = kOverLimitWord;
            }
        }
    }
    return ticks;
}

TestFacts longTestFacts() {
    TestFacts facts;
    facts.port = "/dev/ttyUSB0";
    facts.programVersion = "1.0.0";
    return facts;
}

namespace {

// The command's words for posix_spawnp, alive as long as this is.
class Argv {
public:
    explicit Argv(const QStringList& command) {
        for (const QString& word : command) {
            m_words.push_back(word.toLocal8Bit());
        }
        for (QByteArray& word : m_words) {
            // Points into the buffers m_words owns, so the words must not change or go away while
            // the array is in use.
            m_argv.push_back(word.data());
        }
        // posix_spawnp finds the end of the arguments by this null pointer.
        m_argv.push_back(nullptr);
    }
    char* const* data() { return m_argv.data(); }

private:
    std::vector<QByteArray> m_words;
    std::vector<char*> m_argv;
};

bool endedWell(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

double runSeconds(const QStringList& command) {
    Argv argv(command);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    // The wait is skipped when the spawn fails, as pid then names no child.
    const bool ran =
        posix_spawnp(&pid, argv.data()[0], &actions, nullptr, argv.data(), environ) == 0 && endedWell(pid);
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    posix_spawn_file_actions_destroy(&actions);
    return ran ? seconds : -1;
}

double secondsToFirstOutput(const QStringList& command) {
    Argv argv(command);
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    QElapsedTimer clock;
    clock.start();
    pid_t pid = 0;
    const bool spawned = posix_spawnp(&pid, argv.data()[0], &actions, nullptr, argv.data(), environ) == 0;
    // The child has its own copy of the write end. Were this one left open, read() would never see
    // the end of the pipe and would hang on a command that prints nothing.
    close(pipeEnds[1]);
    char byte = 0;
    const bool spoke = spawned && read(pipeEnds[0], &byte, 1) == 1;
    const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    // The rest of its output, and its end, are not timed.
    char rest[256];
    // Drained so that the child neither blocks on a full pipe nor fails on a closed one, either of
    // which would spoil the exit status checked below.
    while (spoke && read(pipeEnds[0], rest, sizeof rest) > 0) {
    }
    close(pipeEnds[0]);
    const bool ended = spawned && endedWell(pid);
    posix_spawn_file_actions_destroy(&actions);
    return spoke && ended ? seconds : -1;
}

double awkSeconds(const QString& path) {
    // Sums the fourth comma-separated field of every line. With no shell in between, $4 reaches
    // awk as written.
    return runSeconds(
        {QStringLiteral("awk"), QStringLiteral("-F,"), QStringLiteral("{s+=$4} END {print s}"), path});
}

bool writeLongTest(const QString& path) {
    QFile file(path);
    // Opening for writing only empties a file that already exists. False when it cannot be opened
    // or the recording is not written.
    return file.open(QIODevice::WriteOnly) && writeRecording(file, longTestFacts(), longTest());
}

}  // namespace bench
