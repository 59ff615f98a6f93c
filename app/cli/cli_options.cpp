/*
 * Turns the argument list into a CommandLine that runs a command, shows help or the version, or
 * fails with a sentence for the user. parseCommandLine() lets Qt split the arguments, answers help
 * and version first, then passes one CliOptions through takeCommand(), takeOptions() and
 * takeNumbers(). That order matters: takeOptions() judges the options by the command already
 * stored, and takeNumbers() relies on those checks. Each step returns an empty text on success,
 * and the first text that is not empty ends the parsing. asksForPdf() stands apart and works on
 * the raw arguments, before any of this.
 */
#include "cli_options.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <cmath>
#include <map>

#include "editable_range.h"
#include "interrupt_handler.h"
#include "port_candidates.h"
#include "serial_port_transport.h"
#include "settings_file_reader.h"
#include "settings_format_help.h"
#include "unit_client.h"

namespace {

// Built during static initialization, as a rule before main() has made an application object, so
// the help functions called here must not depend on one. The last arg() call fills %2 and %3 in a
// single pass; a percent sign inside the first text is therefore not taken for a placeholder.
const QString kDescription =
    QStringLiteral(
        "Configures a four-line monitoring unit over a serial port.\n"
        "\n"
        "Commands:\n"
        "  scan         Print the port where the unit answers.\n"
        "  read         Print the unit's settings, calibration values and control flag\n"
        "               (--json: as a settings file).\n"
        "  write FILE   Check FILE completely, write its settings to the unit, wait for\n"
        "               the unit to store them, read them back and compare.\n"
        "  restore BACKUP\n"
        "               Write back what the unit held when BACKUP was made (a backup\n"
        "               from before a write: its raw values, as the unit reported\n"
        "               them), then read them back and compare, as write does.\n"
        "  calibrate    Start the unit's calibration and wait the %1 s it takes.\n"
        "  measure      Print measurements of the four lines, one line per sample.\n"
        "  report FILE  Sum up a test recording line by line: ticks, measured, over the\n"
        "               limit, receive and checksum errors, ticks with the port lost,\n"
        "               the measured levels' min, mean and max, the first and last\n"
        "               time, and the stretches without the port and the unit's\n"
        "               returns noted (--json: an object for scripts). Each row\n"
        "               skipped and each place the clock went back is named on\n"
        "               stderr. Talks to no unit. --pdf OUT.pdf also writes the\n"
        "               review window's one-page report of the whole test to OUT.pdf\n"
        "               (needs no display).\n"
        "\n"
        "%2\n"
        "%3")
        .arg(zorvik::kCalibrationTime.count())
        // This system's own sentences come from the files that do what they describe.
        .arg(zorvik::candidatePortsHelp(), zorvik::portNamesHelp());

// Kept apart from kDescription because Qt's helpText() puts the description near the top;
// parseCommandLine() appends this text, so the exit codes come after the list of options. The
// limits are filled in from the constants, which keeps the help in step with them. The last arg()
// call fills %5 and %6 together.
const QString kExitCodes = QStringLiteral(
                               "\n"
                               "Exit codes:\n"
                               "  0    Done (write: the unit holds every value written).\n"
                               "  1    No port answered the greeting, or the unit was lost on the way.\n"
                               "  2    Bad command line, or a settings file that cannot be read, is larger\n"
                               "       than %1 KiB, gives a field twice or has a field missing, unknown or\n"
                               "       out of range, or (restore) is no backup; nothing was sent.\n"
                               "       (report) FILE cannot be read or is no test recording.\n"
                               "       (read, report) The --output file cannot be made.\n"
                               "       (report) The --pdf file cannot be written; none is left.\n"
                               "  3    The unit does not hold every value written; one line per\n"
                               "       difference on stderr.\n"
                               "  4    The unit replied wrongly: a short reply, a status other than 0,\n"
                               "       or (measure) a frame or level that failed its checks.\n"
                               "  5    Standard output could not be written (a closed pipe, a full disk);\n"
                               "       the exchange in progress was finished and the unit released.\n"
                               "       (read, report) Likewise the --output file; it is left as it was.\n"
                               "       Any other failure keeps its own code.\n"
                               "  6    (write, restore) The settings went out whole but could not be read\n"
                               "       back (the unit not found again, a short or rejected reply): the\n"
                               "       unit may hold them now; run read to see.\n"
                               "  7    (read) The unit holds a value the window cannot edit as it is (a\n"
                               "       word above %2, a frequency code outside %3..%4): a warning per\n"
                               "       value on stderr; the output shows the unit's raw values, which\n"
                               "       write refuses (restore puts a backup's raw values back).\n"
                               "  130  Interrupted by %5: calibrate before its time was up,\n"
                               "       or measure; the unit was released.\n"
                               "\n"
                               "%6")
                               .arg(zorvik::kMaxSettingsFileSize / 1024)
                               .arg(zorvik::kMaxSettingValue)
                               .arg(zorvik::kMinFrequencyCode)
                               .arg(zorvik::kMaxFrequencyCode)
                               .arg(interruptRequestsHelp(), settingsFormatHelp());

// The lookup is exact and case-sensitive: "read" is found, "Read" and "rea" are unknown commands.
// A new command needs an entry here, one in takeCommand()'s fileKinds if it takes a file, and its
// lines in the help texts.
const std::map<QString, Command> kCommands{
    {QStringLiteral("scan"), Command::Scan},           {QStringLiteral("read"), Command::Read},
    {QStringLiteral("write"), Command::Write},         {QStringLiteral("restore"), Command::Restore},
    {QStringLiteral("calibrate"), Command::Calibrate}, {QStringLiteral("measure"), Command::Measure},
    {QStringLiteral("report"), Command::Report},
};

// Starts from a fresh CommandLine, so options that were half filled when a check failed do not
// reach the caller.
CommandLine failure(const QString& text) {
    CommandLine line;
    line.action = CommandLine::Action::Fail;
    line.text = text;
    return line;
}

// The options the tool knows, each with its help.
struct Options {
    // The one option here with two names, -h and --help. The others have a single name, which is
    // why the error texts can print names().constFirst() after two dashes.
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Show this help and exit.")};
    QCommandLineOption version{QStringLiteral("version"), QStringLiteral("Show the version and exit.")};
    // The third argument, the value's name, is what makes Qt expect a value after the option.
    // Options declared without one, such as --json and --reconnect, are plain switches, and giving
    // them a value makes the parse fail.
    QCommandLineOption port{QStringLiteral("port"),
                            QStringLiteral("Try only this serial port (repeatable, tried in order)."),
                            QStringLiteral("NAME")};
    QCommandLineOption json{QStringLiteral("json"),
                            QStringLiteral("read: print a settings file; report: print a JSON object.")};
    QCommandLineOption output{
        QStringLiteral("output"),
        QStringLiteral("read, report: write the results to FILE instead of stdout, as the same UTF-8 bytes; "
                       "FILE is made before anything is sent, and replaced only once the results are "
                       "written whole."),
        QStringLiteral("FILE")};
    QCommandLineOption pdf{
        QStringLiteral("pdf"),
        QStringLiteral("report: also write the one-page PDF report of the whole test to FILE, whole or not "
                       "at all."),
        QStringLiteral("FILE")};
    QCommandLineOption csv{QStringLiteral("csv"),
                           QStringLiteral("measure: print comma-separated values with a header.")};
    QCommandLineOption count{QStringLiteral("count"),
                             QStringLiteral("measure: take N samples; 0 (the default) until interrupted."),
                             QStringLiteral("N")};
    // The default is converted to seconds as a floating-point number, so 5000 ms shows as 5, and a
    // default of 2500 ms would show as 2.5 instead of being cut to 2.
    QCommandLineOption interval{QStringLiteral("interval"),
                                QStringLiteral("measure: seconds from one sample to the next (default %1).")
                                    .arg(std::chrono::duration<double>(kDefaultMeasureInterval).count()),
                                QStringLiteral("S")};
    QCommandLineOption record{
        QStringLiteral("record"),
        QStringLiteral("measure: also record every sample in FILE, in the window's recording format (CSV "
                       "with times and statuses); FILE must not exist, and is made before anything is sent."),
        QStringLiteral("FILE")};
    QCommandLineOption reconnect{
        QStringLiteral("reconnect"),
        QStringLiteral("measure: when the unit's port goes away, look for the unit at every sample (its port "
                       "first, then the others) and go on once it answers; the samples in between are "
                       "recorded as port_lost.")};
};

// The command and its file; an empty text when they are right, else what is wrong.
QString takeCommand(const QStringList& positional, CliOptions& options) {
    // The list holds the command word first and then its arguments, with the options already taken
    // out by the parser.
    if (positional.isEmpty()) {
        return QStringLiteral("no command given");
    }
    const auto known = kCommands.find(positional.first());
    if (known == kCommands.end()) {
        return QStringLiteral("unknown command \"%1\"").arg(positional.first());
    }
    options.command = known->second;
    // Being in this map is what marks a command as taking a file; the text is only the name that
    // the error message gives to that file.
    const std::map<Command, QString> fileKinds{{Command::Write, QStringLiteral("settings file")},
                                               {Command::Restore, QStringLiteral("backup file")},
                                               {Command::Report, QStringLiteral("recording")}};
    const auto fileKind = fileKinds.find(options.command);
    const bool takesFile = fileKind != fileKinds.end();
    // Two entries are the command and its file. Both "write" alone (1 entry) and "write a b" (3
    // entries) end in "write needs exactly one settings file".
    if (takesFile && positional.size() != 2) {
        return QStringLiteral("%1 needs exactly one %2").arg(positional[0], fileKind->second);
    }
    // Names just the first surplus word: "scan a b" is answered with the complaint about "a".
    if (!takesFile && positional.size() != 1) {
        return QStringLiteral("%1 takes no arguments, but got \"%2\"").arg(positional[0], positional[1]);
    }
    if (takesFile) {
        options.file = positional[1];
    }
    return QString();
}

// The options given with the command; an empty text when they are right, else what is wrong.
QString takeOptions(const QCommandLineParser& parser, const Options& known, CliOptions& options) {
    // A second value would silently replace the first; only --port is meant to be given again.
    for (const QCommandLineOption* option :
         {&known.count, &known.interval, &known.record, &known.output, &known.pdf}) {
        // values() returns every value given, in order, so "--count 5 --count 7" is reported as
        // "--count given more than once (5, 7); give it once".
        if (parser.values(*option).size() > 1) {
            return QStringLiteral("--%1 given more than once (%2); give it once")
                .arg(option->names().constFirst(), parser.values(*option).join(QStringLiteral(", ")));
        }
    }
    // Keeps the order of the command line, which is the order in which the ports are to be tried.
    // Without --port the list stays empty.
    options.ports = parser.values(known.port);
    // A null QString compares equal to an empty one, so this finds the value left by "--port=" or
    // by an empty quoted argument. Let through, it would make the list look non-empty while naming
    // no port.
    if (options.ports.contains(QString())) {
        return QStringLiteral("--port needs a port name");
    }
    for (const QCommandLineOption* option : {&known.json, &known.output}) {
        // Relies on takeCommand() having stored the command; before that call it would still be
        // the default, Scan.
        if (parser.isSet(*option) && options.command != Command::Read && options.command != Command::Report) {
            return QStringLiteral("--%1 goes with read and report only").arg(option->names().constFirst());
        }
    }
    if (parser.isSet(known.pdf) && options.command != Command::Report) {
        return QStringLiteral("--pdf goes with report only");
    }
    options.pdf = parser.value(known.pdf);
    // value() is empty both when the option is absent and when its value is empty, so isSet() has
    // to tell the two apart. An empty name that passed here would look later as if --pdf had not
    // been given. The same reasoning holds for --record and --output below.
    if (parser.isSet(known.pdf) && options.pdf.isEmpty()) {
        return QStringLiteral("--pdf needs a file name");
    }
    if (parser.isSet(known.port) && options.command == Command::Report) {
        return QStringLiteral("--port does not go with report, which reads a file only");
    }
    for (const QCommandLineOption* option :
         {&known.csv, &known.count, &known.interval, &known.record, &known.reconnect}) {
        // Tests whether the option was given, not whether it changes anything: "read --interval 5"
        // is refused although 5 s is the default.
        if (parser.isSet(*option) && options.command != Command::Measure) {
            return QStringLiteral("--%1 goes with measure only").arg(option->names().constFirst());
        }
    }
    options.json = parser.isSet(known.json);
    options.csv = parser.isSet(known.csv);
    options.reconnect = parser.isSet(known.reconnect);
    options.record = parser.value(known.record);
    if (parser.isSet(known.record) && options.record.isEmpty()) {
        return QStringLiteral("--record needs a file name");
    }
    options.output = parser.value(known.output);
    if (parser.isSet(known.output) && options.output.isEmpty()) {
        return QStringLiteral("--output needs a file name");
    }
    // The report would replace the recording it sums up. (Two paths to no file compare equal.)
    const QFileInfo output(options.output);
    // Compares the files the paths lead to, not their spelling, so "a.csv" and "./a.csv" count as
    // the same file. Only report needs this, since read has no input file that the output could
    // replace.
    if (options.command == Command::Report && output.exists() && output == QFileInfo(options.file)) {
        return QStringLiteral("--output names the recording itself; give another file");
    }
    return QString();
}

// --count and --interval as numbers; an empty text when they are right, else what is wrong.
QString takeNumbers(const QCommandLineParser& parser, const Options& known, CliOptions& options) {
    // No check of the command is needed here, because takeOptions() has already refused both
    // numbers for anything but measure. When an option is absent, its default from CliOptions
    // stays.
    if (parser.isSet(known.count)) {
        bool ok = false;
        // toInt() clears ok for text that is no whole number, such as "1.5", and for numbers too
        // large for an int. "-1" converts well and is caught by the comparison instead.
        options.count = parser.value(known.count).toInt(&ok);
        if (!ok || options.count < 0) {
            return QStringLiteral("--count must be a whole number of samples, 0 or more, not \"%1\"")
                .arg(parser.value(known.count));
        }
    }
    if (parser.isSet(known.interval)) {
        bool ok = false;
        const double seconds = parser.value(known.interval).toDouble(&ok);
        const std::chrono::duration<double> asked(seconds);
        if (!ok || !std::isfinite(seconds) || seconds <= 0 || asked > kMaxMeasureInterval) {
            return QStringLiteral("--interval must be a number of seconds above 0 and at most %1, not \"%2\"")
                .arg(std::chrono::duration_cast<std::chrono::seconds>(kMaxMeasureInterval).count())
                .arg(parser.value(known.interval));
        }
        // Rounds up to whole milliseconds: 2.5 s becomes 2500 ms and 0.0004 s becomes 1 ms, not 0.
        // An accepted interval is thus at least 1 ms.
        options.interval =
            std::max(std::chrono::milliseconds(1), std::chrono::ceil<std::chrono::milliseconds>(asked));
    }
    return QString();
}

}  // namespace

// Looks neither at the command nor at the option's value. "read --pdf x" therefore gives true as
// well, and refusing it is left to parseCommandLine(). Starts at 1 to pass over the program's
// name.
bool asksForPdf(int argc, const char* const* argv) {
    for (int i = 1; i < argc; ++i) {
        const QLatin1String argument(argv[i]);
        // The equals sign belongs to the prefix, so a longer option name that merely begins with
        // "--pdf" does not match.
        if (argument == QLatin1String("--pdf") || argument.startsWith(QLatin1String("--pdf="))) {
            return true;
        }
    }
    return false;
}

CommandLine parseCommandLine(const QStringList& arguments) {
    const Options known;
    QCommandLineParser parser;
    parser.setApplicationDescription(kDescription);
    // Later queries go by the names of these same option objects. An option declared in Options
    // but left out here would be unknown to parse().
    parser.addOptions({known.help, known.version, known.port, known.json, known.output, known.pdf, known.csv,
                       known.count, known.interval, known.record, known.reconnect});
    // The positional arguments are declared for the help text only. Qt does not check their number
    // or their values; takeCommand() does.
    parser.addPositionalArgument(QStringLiteral("command"),
                                 QStringLiteral("scan, read, write, restore, calibrate, measure or report."));
    parser.addPositionalArgument(
        QStringLiteral("FILE"),
        QStringLiteral("write: the settings file; restore: the backup; report: the recording."),
        QStringLiteral("[FILE]"));

    // parse() only reports an error, whereas process() would print it and end the program with an
    // exit code of Qt's choosing. As this comes before the test for --help, an unknown option next
    // to --help gives an error and not the help.
    if (!parser.parse(arguments)) {
        return failure(parser.errorText());
    }
    CommandLine line;
    // Answered before the command is looked at, so --help works without a command and also after
    // an incomplete one, as in "write --help". When both are given, help wins over --version.
    if (parser.isSet(known.help)) {
        line.action = CommandLine::Action::ShowHelp;
        line.text = parser.helpText() + kExitCodes;
        return line;
    }
    if (parser.isSet(known.version)) {
        line.action = CommandLine::Action::ShowVersion;
        line.text = QStringLiteral("zorvik-cli %1").arg(QCoreApplication::applicationVersion());
        return line;
    }
    if (const QString wrong = takeCommand(parser.positionalArguments(), line.options); !wrong.isEmpty()) {
        return failure(wrong);
    }
    if (const QString wrong = takeOptions(parser, known, line.options); !wrong.isEmpty()) {
        return failure(wrong);
    }
    if (const QString wrong = takeNumbers(parser, known, line.options); !wrong.isEmpty()) {
        return failure(wrong);
    }
    // Set last: until here the action is the default, Fail, so only a command line that passed all
    // three steps can run.
    line.action = CommandLine::Action::Run;
    return line;
}
