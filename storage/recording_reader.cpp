#include "recording_reader.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstring>
#include <memory>

namespace zorvik {
namespace {

constexpr std::string_view kHeader = kRecordingHeader;
// A first line longer than this without its end cannot be the header, every name quoted.
constexpr std::size_t kLongestHeaderLine = kHeader.size() + 2 * kRecordingColumns + 1;
// A quoted field that runs on over more lines, or more bytes, than a note is given is a stray quote: the
// lines after its row's first are read again as rows of their own.
constexpr std::int64_t kMostRowLines = 64;
constexpr std::size_t kLongestRow = 1 << 16;
constexpr qint64 kBlockSize = 1 << 20;
// How much of a bad field an issue quotes.
constexpr std::size_t kQuotedFieldSize = 40;

RecordingIssue issueOf(RecordingIssue::Reason reason) {
    RecordingIssue issue;
    issue.reason = reason;
    return issue;
}

// The separator of a header line: "," or ";", as a spreadsheet saves it in the user's locale, each name
// quoted or not; none for any other line.
std::optional<char> headerSeparator(std::string_view line) {
    for (const char separator : {',', ';'}) {
        std::string_view rest = line;
        for (int column = 0; column < kRecordingColumns; ++column) {
            const std::string_view name = recordingColumnName(column);
            const bool quoted = !rest.empty() && rest.front() == '"';
            if (rest.substr(quoted, name.size()) != name ||
                (quoted && rest.substr(name.size() + 1, 1) != "\"")) {
                break;
            }
            rest.remove_prefix(std::min(rest.size(), name.size() + (quoted ? 2 : 0)));
            if (column + 1 == kRecordingColumns && rest.empty()) {
                return separator;
            }
            if (rest.empty() || rest.front() != separator) {
                break;
            }
            rest.remove_prefix(1);
        }
    }
    return std::nullopt;
}

// ".0", ".00": pandas writes the whole numbers of a column that has empty cells so. Kept out of line: the
// numbers of our own rows are digits only, and their loop stays small.
Q_NEVER_INLINE Q_DECL_COLD_FUNCTION bool zeroFraction(const char* text, std::size_t size) {
    return size >= 2 && text[0] == '.' && std::all_of(text + 1, text + size, [](char c) { return c == '0'; });
}

// "71.5": digits, a point, digits.
Q_NEVER_INLINE Q_DECL_COLD_FUNCTION bool fraction(std::string_view text) {
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    const std::size_t point = text.find('.');
    return point != std::string_view::npos && point > 0 && point + 1 < text.size() &&
           std::all_of(text.begin(), text.begin() + point, isDigit) &&
           std::all_of(text.begin() + point + 1, text.end(), isDigit);
}

// "1 3": line numbers, ascending, one space apart ("2.0" for one line, as pandas may write it); 0 for an
// empty field, nothing for anything else.
std::optional<std::uint8_t> overLimitMask(std::string_view text) {
    if (text.size() > 1 && zeroFraction(text.data() + 1, text.size() - 1)) {
        text = text.substr(0, 1);
    }
    std::uint8_t mask = 0;
    int lastLine = 0;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int line = text[i] - '0';
        if (line <= lastLine || line > kLineCount || (i + 1 < text.size() && text[i + 1] != ' ') ||
            i + 1 == text.size() - 1) {
            return std::nullopt;
        }
        mask |= static_cast<std::uint8_t>(1U << (line - 1));
        lastLine = line;
    }
    return mask;
}

// Digits only, at least one, perhaps with a fraction of zeros. More digits than 64 bits hold read as the
// largest value, which no limit admits.
Q_ALWAYS_INLINE std::optional<std::uint64_t> decimal(const char* text, std::size_t size) {
    constexpr std::size_t kMostDigits = 19;
    if (size == 0) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const unsigned digit = static_cast<unsigned char>(text[i]) - unsigned{'0'};
        if (digit > 9) {
            return i > 0 && zeroFraction(text + i, size - i) ? std::optional(value) : std::nullopt;
        }
        value = i < kMostDigits ? value * 10 + digit : UINT64_MAX;
    }
    return value;
}

// Reads the device to its end in blocks, none larger than what is left of a file: a short recording
// costs no megabyte.
template <typename Take>
void forEachBlock(QIODevice& device, const Take& take) {
    const qint64 left = device.isSequential() ? kBlockSize : device.size() - device.pos();
    const qint64 size = std::clamp<qint64>(left, 1, kBlockSize);
    const std::unique_ptr<char[]> block(new char[static_cast<std::size_t>(size)]);
    qint64 got = 0;
    while ((got = device.read(block.get(), size)) > 0) {
        take(block.get(), static_cast<std::size_t>(got));
    }
}

// Opens the file when it is a regular one; otherwise the summary that says why it was not read.
std::optional<RecordingSummary> openRegular(QFile& file) {
    RecordingSummary summary;
    summary.file = fileKindOf(file.fileName());
    const bool regular = summary.file == FileKind::Regular || summary.file == FileKind::Unknown;
    if (regular && file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    RecordingIssue issue =
        issueOf(regular ? RecordingIssue::Reason::CannotOpen : RecordingIssue::Reason::NotRegular);
    issue.path = QDir::toNativeSeparators(file.fileName());
    issue.file = summary.file;
    issue.systemReason = regular ? file.errorString() : QString();
    summary.issues.push_back(issue);
    return summary;
}

}  // namespace

RecordingReader::RecordingReader(TickSeen seen) : m_seen(std::move(seen)) {}

void RecordingReader::feed(const char* data, std::size_t size) {
    const std::string_view text = m_decoder.feed(data, size);
    takeText(text.data(), text.size());
}

void RecordingReader::takeText(const char* data, std::size_t size) {
    const char* p = data;
    const char* const end = data + size;
    while (p < end && !m_rejected) {
        const auto* newline =
            static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (!newline) {
            m_carry.append(p, end);
            if (m_line == 0 && m_carry.size() > kLongestHeaderLine) {
                reject();
            }
            return;
        }
        if (m_carry.empty()) {
            takeLine(p, newline);
        } else {
            m_carry.append(p, newline);
            takeLine(m_carry.data(), m_carry.data() + m_carry.size());
            m_carry.clear();
        }
        p = newline + 1;
    }
}

void RecordingReader::finish() {
    const std::string_view rest = m_decoder.finish();
    takeText(rest.data(), rest.size());
    if (m_rejected) {
        return;
    }
    if (m_line == 0 && m_carry.empty()) {
        report(0, issueOf(RecordingIssue::Reason::EmptyFile));
    } else if (m_line == 0) {
        takeLine(m_carry.data(), m_carry.data() + m_carry.size());
    } else if (!m_carry.empty()) {
        takeCutShortLine();
    }
    while (m_openRowLine > 0) {
        giveUpOpenRow(quoteNotClosed());
    }
    m_carry.clear();
}

// The last line, without its end: the row it ends is skipped, whether it starts there or closes an open one.
void RecordingReader::takeCutShortLine() {
    std::int64_t rowLine = m_line + 1;
    if (m_openRowLine > 0) {
        const std::string row = m_openRow + '\n' + m_carry;
        if (split(row.data(), row.data() + row.size()) != kQuoteOpen) {
            rowLine = m_openRowLine;
            m_openRow.clear();
            m_openRowLine = 0;
        }
        while (m_openRowLine > 0) {
            giveUpOpenRow(quoteNotClosed());
        }
    }
    report(rowLine, issueOf(RecordingIssue::Reason::CutShort));
}

void RecordingReader::takeLine(const char* begin, const char* end) {
    ++m_line;
    // Lines ended by "\r\n", as a spreadsheet on Windows saves them, read the same.
    if (end > begin && end[-1] == '\r') {
        --end;
    }
    if (m_line == 1) {
        takeHeader(begin, end);
    } else {
        takeRowLine(begin, end);
    }
}

void RecordingReader::takeHeader(const char* begin, const char* end) {
    const std::string_view line(begin, static_cast<std::size_t>(end - begin));
    if (line == kHeader) {
        return;
    }
    if (const std::optional<char> separator = headerSeparator(line)) {
        m_separator = *separator;
    } else {
        reject();
    }
}

// A quoted field may hold line ends, as a spreadsheet saves a note of several lines: its row goes on over
// the next lines until the field is closed.
void RecordingReader::takeRowLine(const char* begin, const char* end) {
    if (m_openRowLine == 0) {
        m_rowLine = m_line;
        takeRow(begin, end);
        return;
    }
    m_openRow += '\n';
    m_openRow.append(begin, end);
    // Only a quote can close the field.
    if (std::memchr(begin, '"', static_cast<std::size_t>(end - begin))) {
        takeRow(m_openRow.data(), m_openRow.data() + m_openRow.size());
    }
    if (m_openRowLine > 0 && (m_line - m_openRowLine >= kMostRowLines || m_openRow.size() > kLongestRow)) {
        giveUpOpenRow(quoteNotClosed());
    }
}

void RecordingReader::takeRow(const char* begin, const char* end) {
    const int fields = split(begin, end);
    if (fields == kQuoteOpen) {
        if (m_openRowLine == 0) {
            m_openRow.assign(begin, end);
            m_openRowLine = m_rowLine;
        }
        return;
    }
    if (fields == kRecordingColumns && takeFields()) {
        m_openRowLine = 0;
        m_openRow.clear();
        return;
    }
    // Made for bad rows only: a good one costs no issue.
    const RecordingIssue fault = fields == kRecordingColumns ? m_fault : splitFault(fields);
    if (m_openRowLine > 0) {
        giveUpOpenRow(fault);
    } else {
        report(m_rowLine, fault);
    }
}

bool RecordingReader::takeFields() {
    std::optional<UnitReturn> back;
    if (m_rowLine == 2) {
        takeFacts(m_fields[kNoteColumn]);
    } else if (m_fields[kNoteColumn].size > 0) {
        back = takeLaterNote(m_fields[kNoteColumn]);
    }
    const std::optional<RecordedTick> tick = parseRow();
    if (!tick) {
        return false;
    }
    if (m_lastKept && tick->timeMs < m_lastKept->ms) {
        reportClockBack(*tick);
    }
    m_lastKept = KeptTime{tick->timeMs, tick->utcOffsetMinutes, m_rowLine};
    m_portLostBefore = tick->status == TickStatus::PortLost;
    if (back) {
        m_summary.returns.push_back({m_rowLine, tick->sample, *std::move(back)});
    }
    m_seen(*tick);
    return true;
}

// A row over several lines that is no good row, most likely a stray quote: its first line is skipped, and
// the lines after it are read again as rows of their own, so that the quote costs one row.
void RecordingReader::giveUpOpenRow(const RecordingIssue& fault) {
    const std::string lines = std::move(m_openRow);
    m_openRow.clear();
    report(m_openRowLine, fault);
    m_line = m_openRowLine;
    m_openRowLine = 0;
    for (std::size_t at = lines.find('\n'); at != std::string::npos;) {
        const std::size_t next = lines.find('\n', at + 1);
        ++m_line;
        takeRowLine(lines.data() + at + 1, lines.data() + (next == std::string::npos ? lines.size() : next));
        at = next;
    }
}

RecordingIssue RecordingReader::splitFault(int fields) const {
    if (fields == kTextAfterQuote) {
        RecordingIssue issue = issueOf(RecordingIssue::Reason::TextAfterQuote);
        issue.column = m_faultColumn;
        return issue;
    }
    RecordingIssue issue = issueOf(RecordingIssue::Reason::ColumnCount);
    issue.columns = fields;
    return issue;
}

RecordingIssue RecordingReader::quoteNotClosed() const {
    RecordingIssue issue = issueOf(RecordingIssue::Reason::QuoteNotClosed);
    issue.column = m_faultColumn;
    return issue;
}

int RecordingReader::split(const char* begin, const char* end) {
    // A local the compiler keeps in a register: the writes below could alias the member.
    const char separator = m_separator;
    int count = 0;
    const char* p = begin;
    // Unquoted fields past the last column are only counted.
    std::string spare;
    for (;;) {
        Field field{p, 0};
        if (p < end && *p == '"') {
            std::string* unquoted = count < kRecordingColumns ? &m_unquoted[count] : &spare;
            unquoted->clear();
            ++p;
            for (;;) {
                const auto* quote =
                    static_cast<const char*>(std::memchr(p, '"', static_cast<std::size_t>(end - p)));
                if (!quote) {
                    m_faultColumn = count;
                    return kQuoteOpen;
                }
                unquoted->append(p, quote);
                p = quote + 1;
                if (p == end || *p != '"') {
                    break;
                }
                unquoted->push_back('"');
                ++p;
            }
            if (p != end && *p != separator) {
                m_faultColumn = count;
                return kTextAfterQuote;
            }
            field = {unquoted->data(), unquoted->size()};
        } else {
            while (p != end && *p != separator) {
                ++p;
            }
            field.size = static_cast<std::size_t>(p - field.data);
        }
        if (count < kRecordingColumns) {
            m_fields[count] = field;
        }
        ++count;
        if (p == end) {
            return count;
        }
        ++p;
    }
}

void RecordingReader::fault(RecordingIssue::Reason reason, int column) {
    const Field& field = m_fields[column];
    m_fault = issueOf(reason);
    m_fault.column = column;
    m_fault.text =
        QString::fromUtf8(field.data, static_cast<qsizetype>(std::min(field.size, kQuotedFieldSize)));
}

std::optional<RecordedTick> RecordingReader::parseRow() {
    using Reason = RecordingIssue::Reason;
    const auto number = [&](int column, std::uint32_t max, auto& out) {
        const Field& field = m_fields[column];
        const std::optional<std::uint64_t> value = decimal(field.data, field.size);
        if (!value) {
            fault(fraction({field.data, field.size}) ? Reason::NotWholeNumber : Reason::NotNumber, column);
            return false;
        }
        if (*value > max) {
            fault(Reason::OutOfRange, column);
            m_fault.max = max;
            return false;
        }
        out = static_cast<std::remove_reference_t<decltype(out)>>(*value);
        return true;
    };

    RecordedTick tick;
    const Field& time = m_fields[kTimeColumn];
    int utcOffsetMinutes = 0;
    const std::optional<std::int64_t> timeMs =
        parseRecordingTime(time.data, time.size, &utcOffsetMinutes, &m_lastDay);
    if (!timeMs) {
        fault(Reason::BadTime, kTimeColumn);
        return std::nullopt;
    }
    tick.timeMs = *timeMs;
    tick.utcOffsetMinutes = static_cast<std::int16_t>(utcOffsetMinutes);
    if (!number(kSampleColumn, INT32_MAX, tick.sample)) {
        return std::nullopt;
    }
    const Field& statusField = m_fields[kStatusColumn];
    const std::optional<TickStatus> status = tickStatusNamed({statusField.data, statusField.size});
    if (!status) {
        fault(Reason::UnknownStatus, kStatusColumn);
        return std::nullopt;
    }
    tick.status = *status;

    const std::optional<std::uint8_t> mask =
        overLimitMask({m_fields[kOverLimitColumn].data, m_fields[kOverLimitColumn].size});
    if (!mask) {
        fault(Reason::BadOverLimit, kOverLimitColumn);
        return std::nullopt;
    }
    if ((*mask != 0) != (tick.status == TickStatus::OverLimit)) {
        fault(*mask == 0 ? Reason::NoLineOverLimit : Reason::OverLimitLines, kOverLimitColumn);
        m_fault.status = tick.status;
        return std::nullopt;
    }
    tick.overLimitMask = *mask;

    // A failed row's cells are empty, or, in recordings written before, hold the levels the window kept:
    // no measurement either way. A line over the limit holds the word the unit sent.
    const auto level = [&](int line) {
        const int column = kLine1Column + line;
        if (!holdsLevels(tick.status)) {
            std::uint16_t kept = 0;
            return m_fields[column].size == 0 || number(column, kMaxPlausibleLevel, kept);
        }
        if (m_fields[column].size == 0) {
            fault(Reason::LevelMissing, column);
            m_fault.status = tick.status;
            return false;
        }
        return number(column, tick.lineMeasured(line) ? kMaxPlausibleLevel : kMaxWord, tick.levels[line]);
    };
    for (int line = 0; line < kLineCount; ++line) {
        if (!level(line) || !number(kCalibration1Column + line, kMaxWord, tick.calibration[line])) {
            return std::nullopt;
        }
    }

    const bool hasChecksums =
        m_fields[kComputedChecksumColumn].size > 0 || m_fields[kReceivedChecksumColumn].size > 0;
    if (tick.status == TickStatus::ChecksumError) {
        if (!number(kComputedChecksumColumn, kMaxByte, tick.computedChecksum) ||
            !number(kReceivedChecksumColumn, kMaxByte, tick.receivedChecksum)) {
            return std::nullopt;
        }
    } else if (hasChecksums) {
        fault(Reason::Checksums,
              m_fields[kComputedChecksumColumn].size > 0 ? kComputedChecksumColumn : kReceivedChecksumColumn);
        m_fault.status = tick.status;
        return std::nullopt;
    }
    return tick;
}

// The note is about the test, not the row: a bad one is reported, and the row kept.
void RecordingReader::takeFacts(const Field& note) {
    if (note.size == 0) {
        reportNote(RecordingIssue::Reason::NoFacts);
        return;
    }
    FactsParse facts = parseFactsNote(QByteArray::fromRawData(note.data, static_cast<qsizetype>(note.size)));
    if (facts.facts) {
        m_summary.facts = std::move(facts.facts);
    } else {
        reportNote(RecordingIssue::Reason::BadFacts, facts.error);
    }
}

std::optional<UnitReturn> RecordingReader::takeLaterNote(const Field& note) {
    if (!m_portLostBefore) {
        reportNote(RecordingIssue::Reason::StrayNote);
        return std::nullopt;
    }
    ReturnParse parse =
        parseReturnNote(QByteArray::fromRawData(note.data, static_cast<qsizetype>(note.size)));
    if (!parse.back) {
        reportNote(RecordingIssue::Reason::BadReturn, parse.error);
    }
    return std::move(parse.back);
}

void RecordingReader::reject() {
    report(0, issueOf(RecordingIssue::Reason::NotRecording));
    m_rejected = true;
    m_carry.clear();
}

void RecordingReader::report(std::int64_t line, RecordingIssue issue) {
    issue.line = line;
    m_summary.issues.push_back(std::move(issue));
}

void RecordingReader::reportNote(RecordingIssue::Reason reason, const NoteError& note) {
    RecordingIssue issue = issueOf(reason);
    issue.note = note;
    report(m_rowLine, std::move(issue));
}

// Rows stay in the order of the file: the clock may be set back by hand or by a time service.
void RecordingReader::reportClockBack(const RecordedTick& tick) {
    RecordingIssue issue = issueOf(RecordingIssue::Reason::ClockBack);
    issue.before = {m_lastKept->ms, m_lastKept->utcOffsetMinutes};
    issue.beforeLine = m_lastKept->line;
    issue.time = {tick.timeMs, tick.utcOffsetMinutes};
    report(m_rowLine, std::move(issue));
}

// Large blocks copied from the page cache cost less here than mapping the file, whose every page
// faults on first touch.
RecordingSummary readRecording(QIODevice& device, const RecordingReader::TickSeen& seen) {
    RecordingReader reader(seen);
    forEachBlock(device, [&reader](const char* data, std::size_t size) { reader.feed(data, size); });
    reader.finish();
    return reader.summary();
}

RecordingSummary readRecordingFile(const QString& path, const RecordingReader::TickSeen& seen) {
    QFile file(path);
    if (std::optional<RecordingSummary> unread = openRegular(file)) {
        return *std::move(unread);
    }
    return readRecording(file, seen);
}

std::size_t countLineEnds(QIODevice& device) {
    std::size_t lineEnds = 0;
    // memchr skips a row in a few wide steps; a count byte by byte costs more than the rest of the pass.
    forEachBlock(device, [&lineEnds](const char* data, std::size_t size) {
        const char* const end = data + size;
        for (const char* p = data; (p = static_cast<const char*>(std::memchr(p, '\n', end - p))); ++p) {
            ++lineEnds;
        }
    });
    return lineEnds;
}

// No more rows than line ends: counting them first lets the vector be allocated once, at its size.
// Reading a file twice from the page cache costs less than growing the vector or copying it to fit.
Recording loadRecording(QIODevice& device) {
    Recording recording;
    const qint64 start = device.pos();
    if (!device.isSequential()) {
        recording.ticks.reserve(countLineEnds(device));
        device.seek(start);
    }
    recording.summary =
        readRecording(device, [&recording](const RecordedTick& tick) { recording.ticks.push_back(tick); });
    if (device.isSequential()) {
        recording.ticks.shrink_to_fit();
    }
    return recording;
}

Recording loadRecordingFile(const QString& path) {
    QFile file(path);
    if (std::optional<RecordingSummary> unread = openRegular(file)) {
        return {{}, *std::move(unread)};
    }
    return loadRecording(file);
}

}  // namespace zorvik
