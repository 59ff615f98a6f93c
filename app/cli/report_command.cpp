/*
 * Summarises a recording as text tables or JSON, and as a PDF page when asked. runReport() reads
 * the file once, feeding each tick to the statistics and to the count of stretches without the
 * port, then reports the reader's issues through printError(), apart from the results. The PDF is
 * written before any results are printed. textReport() and jsonReport() are given the same figures
 * and differ in form: a missing value is "-" in the tables and null in the JSON.
 */
#include "report_command.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "console.h"
#include "english_findings.h"
#include "pdf_page.h"
#include "recording_reader.h"
#include "recording_stats.h"

using namespace zorvik;

namespace {

// Blanks between two columns, on top of the padding inside them.
constexpr int kColumnGap = 2;

// The offset is stored in minutes and passed on in seconds: 120 becomes 7200.
QString timeText(const std::optional<RecordedTime>& time) {
    return time ? QString::fromStdString(formatRecordingTime(time->ms, time->utcOffsetMinutes * 60))
                : QStringLiteral("-");
}

QString optionalText(const std::optional<int>& value) {
    return value ? QString::number(*value) : QStringLiteral("-");
}

// Each column as wide as its widest cell; the first left-aligned, numbers to the right.
QStringList table(const std::vector<QStringList>& rows) {
    // Needs at least one row, and no row longer than the first, whose size fixes the number of
    // columns. Callers pass the headings as the first row, so this holds even without data.
    std::vector<int> widths(rows.front().size(), 0);
    for (const QStringList& row : rows) {
        for (int column = 0; column < row.size(); ++column) {
            widths[static_cast<std::size_t>(column)] =
                std::max(widths[static_cast<std::size_t>(column)], static_cast<int>(row[column].size()));
        }
    }
    QStringList lines;
    for (const QStringList& row : rows) {
        // The gap belongs to the columns after the first, so lines have no trailing blanks from
        // it. In a column 3 wide, "7" is added as two blanks of gap, two of padding and the digit.
        QString line = row[0].leftJustified(widths[0]);
        for (int column = 1; column < row.size(); ++column) {
            line += QString(kColumnGap, QLatin1Char(' ')) +
                    row[column].rightJustified(widths[static_cast<std::size_t>(column)]);
        }
        lines.append(line);
    }
    return lines;
}

// Builds two tables, figures and times, because one row with both would be very wide. Lines are
// counted from 0 in `stats` and shown from 1.
QStringList textReport(const RecordingStats& stats, qint64 stretches, const RecordingSummary& summary) {
    std::vector<QStringList> figures{
        {QStringLiteral("line"), QStringLiteral("ticks"), QStringLiteral("measured"),
         QStringLiteral("over limit"), QStringLiteral("receive error"), QStringLiteral("checksum error"),
         QStringLiteral("port lost"), QStringLiteral("min"), QStringLiteral("mean"), QStringLiteral("max")}};
    std::vector<QStringList> times{{QStringLiteral("line"), QStringLiteral("first"), QStringLiteral("last")}};
    for (int line = 0; line < kLineCount; ++line) {
        const LineStats& s = stats[static_cast<std::size_t>(line)];
        // Empty when there is no mean to give; it then prints as "-", not as 0.0, which would read
        // as a measured level.
        const std::optional<double> mean = s.meanLevel();
        const QString name = QString::number(line + 1);
        figures.push_back(
            {name, QString::number(s.ticks), QString::number(s.measured), QString::number(s.overLimit),
             QString::number(s.receiveErrors), QString::number(s.checksumErrors), QString::number(s.portLost),
             optionalText(s.minLevel), mean ? QString::number(*mean, 'f', 1) : QStringLiteral("-"),
             optionalText(s.maxLevel)});
        times.push_back({name, timeText(s.first), timeText(s.last)});
    }
    // The list holding one empty string is the blank line between the tables.
    QStringList lines = table(figures) + QStringList{QString()} + table(times);
    // Said only where it happened: most recordings never lost the port.
    if (stretches > 0 || !summary.returns.empty()) {
        lines +=
            QStringList{QString(), QStringLiteral("stretches without the port: %1; unit returns noted: %2")
                                       .arg(stretches)
                                       .arg(summary.returns.size())};
    }
    return lines;
}

// These keys are output that scripts read, so they stay as they are even if an enumerator is
// renamed. File leaves the switch by break and shares the last return with any value not named.
QString issueKindKey(RecordingIssue::Kind kind) {
    switch (kind) {
        case RecordingIssue::Kind::SkippedRow:
            return QStringLiteral("skippedRow");
        case RecordingIssue::Kind::Note:
            return QStringLiteral("note");
        case RecordingIssue::Kind::ClockBack:
            return QStringLiteral("clockBack");
        case RecordingIssue::Kind::File:
            break;
    }
    return QStringLiteral("file");
}

// Null keeps the key in the object, so a reader can tell "no value" from a level of 0 without
// testing whether the key exists.
QJsonValue optionalJson(const std::optional<int>& value) {
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonValue timeJson(const std::optional<RecordedTime>& time) {
    // The time is tested here first, so the "-" of timeText() never gets into the JSON.
    return time ? QJsonValue(timeText(time)) : QJsonValue(QJsonValue::Null);
}

// The keys are listed in zorvik-cli(1).
QByteArray jsonReport(const QString& path, const RecordingStats& stats, qint64 stretches,
                      const RecordingSummary& summary) {
    QJsonArray lines;
    for (int line = 0; line < kLineCount; ++line) {
        const LineStats& s = stats[static_cast<std::size_t>(line)];
        const std::optional<double> mean = s.meanLevel();
        // "line" counts from 1, as in the tables. The mean goes out unrounded here, whereas the
        // table cuts it to one decimal: 12.345 stays 12.345 here and is 12.3 there.
        lines.append(QJsonObject{
            {QStringLiteral("line"), line + 1},
            {QStringLiteral("ticks"), static_cast<qint64>(s.ticks)},
            {QStringLiteral("measured"), static_cast<qint64>(s.measured)},
            {QStringLiteral("overLimit"), static_cast<qint64>(s.overLimit)},
            {QStringLiteral("receiveErrors"), static_cast<qint64>(s.receiveErrors)},
            {QStringLiteral("checksumErrors"), static_cast<qint64>(s.checksumErrors)},
            {QStringLiteral("portLost"), static_cast<qint64>(s.portLost)},
            {QStringLiteral("min"), optionalJson(s.minLevel)},
            {QStringLiteral("mean"), mean ? QJsonValue(*mean) : QJsonValue(QJsonValue::Null)},
            {QStringLiteral("max"), optionalJson(s.maxLevel)},
            {QStringLiteral("first"), timeJson(s.first)},
            {QStringLiteral("last"), timeJson(s.last)},
        });
    }
    QJsonArray issues;
    for (const RecordingIssue& issue : summary.issues) {
        // "line" here is the line of the recording file where the issue was found, not one of the
        // unit's lines as in the "lines" array.
        issues.append(QJsonObject{{QStringLiteral("line"), static_cast<qint64>(issue.line)},
                                  {QStringLiteral("kind"), issueKindKey(issue.kind())},
                                  {QStringLiteral("reason"), englishReason(issue)}});
    }
    return QJsonDocument(
               QJsonObject{{QStringLiteral("file"), path},
                           {QStringLiteral("lines"), lines},
                           {QStringLiteral("portLostStretches"), stretches},
                           {QStringLiteral("unitReturns"), static_cast<qint64>(summary.returns.size())},
                           {QStringLiteral("issues"), issues}})
        .toJson(QJsonDocument::Indented);
}

}  // namespace

ExitCode runReport(const CliOptions& options) {
    const QString& path = options.file;
    RecordingStats stats;
    PortLostStretches stretches;
    // The ticks are not kept: the lambda updates both counters through references as the reader
    // hands them over, so both must be declared before this call.
    const RecordingSummary summary = readRecordingFile(path, [&stats, &stretches](const RecordedTick& tick) {
        addTick(stats, tick);
        stretches.add(tick.status);
    });
    // Only the first issue is looked at: when it concerns the file itself, the run ends here with
    // no summary. The other kinds let the report go on.
    if (!summary.issues.empty() && summary.issues.front().kind() == RecordingIssue::Kind::File) {
        // A path that names no regular file is named in the reason already.
        const bool regular = summary.file == FileKind::Regular || summary.file == FileKind::Unknown;
        const QString reason = englishReason(summary.issues.front());
        // The path is put in front for a regular file and also when the kind is unknown, so the
        // message still says which file it means.
        printError(regular ? QStringLiteral("%1: %2").arg(path, reason) : reason);
        return ExitCode::Usage;
    }
    qint64 skipped = 0;
    for (const RecordingIssue& issue : summary.issues) {
        printError(QStringLiteral("%1: %2").arg(path, englishText(issue)));
        // Notes and clock jumps are printed but not counted: two skipped rows and one note give
        // three messages and a count of 2.
        skipped += issue.kind() == RecordingIssue::Kind::SkippedRow ? 1 : 0;
    }
    if (skipped > 0) {
        printError(QStringLiteral("%1: rows skipped: %2, not counted in the summary").arg(path).arg(skipped));
    }
    if (!options.pdf.isEmpty()) {
        // writePdfPage() opens the recording again by its path and takes nothing from the
        // statistics above. A failure returns before any result is printed.
        if (const QString error = writePdfPage(path, options.pdf); !error.isEmpty()) {
            printError(QStringLiteral("--pdf: ") + error);
            return ExitCode::Usage;
        }
    }
    if (options.json) {
        // Indented toJson() output ends with its own line break, hence printRaw() and not
        // printLine().
        printRaw(QString::fromUtf8(jsonReport(path, stats, stretches.count(), summary)));
    } else {
        for (const QString& line : textReport(stats, stretches.count(), summary)) {
            printLine(line);
        }
    }
    // Skipped rows do not change the code, so a script learns of them from the messages or from
    // "issues". Results that could not be written are noticed later, by withOutputChecked() in
    // main.cpp.
    return ExitCode::Ok;
}
