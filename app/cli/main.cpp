/*
 * Turns the command line into one command run and its exit code. main() parses the arguments and
 * either prints a text or hands the options to run(), which redirects the results before
 * runCommand() picks the command. The command's code passes through withOutputChecked() ahead of
 * markFinished(), so a closing Windows console waits for the output as well.
 */
#include <QCoreApplication>

#include "calibrate_command.h"
#include "cli_options.h"
#include "console.h"
#include "interrupt.h"
#include "measure_command.h"
#include "pdf_page.h"
#include "report_command.h"
#include "settings_commands.h"

namespace {

ExitCode runCommand(const CliOptions& options) {
    switch (options.command) {
        case Command::Scan:
            return runScan(options);
        case Command::Read:
            return runRead(options);
        case Command::Write:
            return runWrite(options);
        case Command::Restore:
            return runRestore(options);
        case Command::Calibrate:
            return runCalibrate(options);
        case Command::Measure:
            return runMeasure(options);
        case Command::Report:
            return runReport(options);
    }
    // Reached only by a value that none of the cases names, since each of them returns.
    return ExitCode::Usage;
}

// A file named by --output is made before anything is sent, as --record's is.
ExitCode run(const CliOptions& options) {
    if (!options.output.isEmpty()) {
        if (const QString error = sendResultsTo(options.output); !error.isEmpty()) {
            printError(QStringLiteral("--output: ") + error);
            return ExitCode::Usage;
        }
    }
    return runCommand(options);
}

// Results that never reached stdout make a run that went well a failure; any other failure keeps its code.
ExitCode withOutputChecked(ExitCode code) {
    // finishOutput() stands first so that it runs whatever the code is: behind the && a failed
    // command would skip it. With failed output, Ok (0) becomes OutputFailed (5), while BadReply
    // (4) stays 4.
    return !finishOutput() && code == ExitCode::Ok ? ExitCode::OutputFailed : code;
}

}  // namespace

int main(int argc, char** argv) {
    setUpConsole();
    // Decided from the raw argv, because the parser below needs QCoreApplication::arguments() and
    // so an application that already exists.
    const std::unique_ptr<QCoreApplication> app =
        asksForPdf(argc, argv) ? pdfPageApplication(argc, argv) : std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("zorvik-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(ZORVIK_VERSION));

    const CommandLine commandLine = parseCommandLine(QCoreApplication::arguments());
    switch (commandLine.action) {
        case CommandLine::Action::ShowHelp:
        case CommandLine::Action::ShowVersion:
            printLine(commandLine.text);
            return toInt(withOutputChecked(ExitCode::Ok));
        case CommandLine::Action::Fail:
            printError(commandLine.text + QStringLiteral(" (see zorvik-cli --help)"));
            return toInt(ExitCode::Usage);
        case CommandLine::Action::Run:
            break;
    }
    const ExitCode code = withOutputChecked(run(commandLine.options));
    markFinished();
    return toInt(code);
}
