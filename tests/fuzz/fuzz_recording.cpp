/*
 * Each input goes through four checks. Its first characters are tried as a time on their own, then
 * RecordingReader takes all the bytes in one piece, and that result is the reference for the rest.
 * The kept ticks and issues are checked against the format, the same bytes are read again in small
 * pieces and compared, and the ticks are written to a buffer and loaded back. An input that is not
 * a recording stops before the writing step, once it is known to have kept no ticks. A broken rule
 * aborts the process.
 */
#include <QBuffer>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "english_issues.h"
#include "recording_reader.h"

// The recording reader on arbitrary bytes: whatever it keeps is a tick the format allows, the same
// however the bytes are split, and written out again it reads back unchanged, with no issue but the places
// where the clock went back.
using namespace zorvik;

namespace {

// Aborting makes the fuzzer count the input as a crash. Unlike assert(), the check also stays in
// builds that define NDEBUG.
void require(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "fuzz_recording: %s\n", what);
        std::abort();
    }
}

struct Read {
    std::vector<RecordedTick> ticks;
    RecordingSummary summary;
};

Read readInPieces(const char* data, std::size_t size, std::size_t piece) {
    Read read;
    RecordingReader reader([&read](const RecordedTick& tick) { read.ticks.push_back(tick); });
    // The last piece may be shorter: 10 bytes in pieces of 4 are fed as 4, 4 and 2. A piece of 0
    // would never advance, so callers pass at least 1. Empty data skips the loop and only finish()
    // runs.
    for (std::size_t at = 0; at < size; at += piece) {
        reader.feed(data + at, std::min(piece, size - at));
    }
    reader.finish();
    read.summary = reader.summary();
    return read;
}

void checkTick(const RecordedTick& tick) {
    for (int line = 0; line < kLineCount; ++line) {
        require(holdsLevels(tick.status) || tick.levels[line] == 0, "a failed tick keeps no level");
        require(!tick.lineMeasured(line) || tick.levels[line] <= kMaxPlausibleLevel,
                "a measured level is within the plausible range");
    }
    require(tick.sample >= 0, "a kept sample is not negative");
    const bool overLimit = tick.status == TickStatus::OverLimit;
    // The rule holds both ways: an over-limit row names at least one line, any other row names
    // none, and no bit at or above kLineCount is set.
    require(overLimit == (tick.overLimitMask != 0) && tick.overLimitMask < (1U << kLineCount),
            "lines over the limit on over_limit rows only");
    require(tick.status == TickStatus::ChecksumError ||
                (tick.computedChecksum == 0 && tick.receivedChecksum == 0),
            "checksums on checksum_error rows only");
}

void checkIssues(const RecordingSummary& summary) {
    std::int64_t line = 1;
    for (const RecordingIssue& issue : summary.issues) {
        require(issue.line != 0 || summary.issues.size() == 1, "an issue with the whole file stands alone");
        require(issue.line == 0 || issue.line >= line, "issues come in the order of their lines");
        line = std::max(line, issue.line);
    }
}

std::size_t clockBackIssues(const RecordingSummary& summary) {
    return static_cast<std::size_t>(std::count_if(
        summary.issues.begin(), summary.issues.end(),
        [](const RecordingIssue& issue) { return issue.kind() == RecordingIssue::Kind::ClockBack; }));
}

// A time the reader accepts is an instant that any offset writes back to; read after a time of the same
// date and offset, it reads as alone.
void checkTime(const char* data, std::size_t size) {
    const std::size_t timeSize = formatRecordingTime(0, 0).size();
    const std::optional<std::int64_t> timeMs = parseRecordingTime(data, std::min(size, timeSize));
    std::string midnight(data, std::min(size, timeSize));
    if (midnight.size() == timeSize) {
        // Characters 11 to 22 hold the time of day, so the date before them and the offset after
        // them stay. Shorter text is left alone, as replace() throws when its start is past the
        // end.
        midnight.replace(11, 12, "00:00:00.000");
    }
    RecordingDay lastDay;
    // The result is dropped; the call is made for what it leaves in lastDay, which the next parse
    // starts from.
    parseRecordingTime(midnight.data(), midnight.size(), nullptr, &lastDay);
    require(parseRecordingTime(data, std::min(size, timeSize), nullptr, &lastDay) == timeMs,
            "a time read after its day reads as alone");
    if (!timeMs) {
        return;
    }
    for (const int offsetSeconds : {0, 3600, -(9 * 3600 + 30 * 60), 14 * 3600}) {
        const std::string text = formatRecordingTime(*timeMs, offsetSeconds);
        require(parseRecordingTime(text.data(), text.size()) == timeMs, "a parsed time round-trips");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    const auto* data = reinterpret_cast<const char*>(bytes);
    checkTime(data, size);

    const Read whole = readInPieces(data, size, std::max<std::size_t>(size, 1));
    checkIssues(whole.summary);
    // Starting from the lowest value keeps the first tick from counting as a step back. Times 5,
    // 3, 3, 4, 2 give two steps: equal times are not one.
    std::int64_t lastTimeMs = INT64_MIN;
    std::size_t clockSteps = 0;
    for (const RecordedTick& tick : whole.ticks) {
        checkTick(tick);
        clockSteps += tick.timeMs < lastTimeMs ? 1 : 0;
        lastTimeMs = tick.timeMs;
    }
    require(clockSteps == clockBackIssues(whole.summary), "each place the kept times go back is said once");

    // The piece size, 1 to 13, comes from the input itself, so a kept input fails the same way
    // again: a first byte of 27 gives 27 % 13 + 1 = 2. An empty input has no first byte to read.
    const Read split = readInPieces(data, size, size > 0 ? bytes[0] % 13 + 1 : 1);
    require(split.ticks == whole.ticks, "pieces keep the same ticks");
    require(issueTexts(split.summary) == issueTexts(whole.summary), "pieces give the same issues");
    require(split.summary.returns == whole.summary.returns, "pieces give the same returns");

    const bool isRecording = whole.summary.issues.empty() || whole.summary.issues[0].line != 0;
    if (!isRecording) {
        require(whole.ticks.empty(), "what is not a recording has no ticks");
        return 0;
    }
    const TestFacts facts = whole.summary.facts.value_or(TestFacts{});
    QBuffer again;
    again.open(QIODevice::ReadWrite);
    require(writeRecording(again, facts, whole.ticks), "written again");
    // Writing leaves the buffer's position at its end, where loading would find nothing.
    again.seek(0);
    const Recording reread = loadRecording(again);
    require(reread.ticks == whole.ticks, "written again, the ticks read back");
    // Both counts equal clockSteps, which leaves no room for an issue of another kind.
    require(reread.summary.issues.size() == clockSteps && clockBackIssues(reread.summary) == clockSteps,
            "written again, nothing to report but the clock's steps back");
    // The facts travel in the first kept row.
    require(whole.ticks.empty() || reread.summary.facts == facts, "the facts read back");
    return 0;
}
