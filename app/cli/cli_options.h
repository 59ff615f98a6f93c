#pragma once

#include <QString>
#include <QStringList>
#include <chrono>

enum class Command { Scan, Read, Write, Restore, Calibrate, Measure, Report };

constexpr std::chrono::milliseconds kDefaultMeasureInterval = std::chrono::seconds{5};
// Beyond a day an interval is a typing error.
constexpr std::chrono::milliseconds kMaxMeasureInterval = std::chrono::hours{24};

struct CliOptions {
    Command command = Command::Scan;
    QStringList ports;       // empty: the serial ports the system lists
    QString file;            // write: the settings file; restore: the backup; report: the recording
    bool json = false;       // read, report
    QString output;          // read, report: the file the results go to instead of stdout, none when empty
    QString pdf;             // report: the one-page PDF report to write too, none when empty
    bool csv = false;        // measure
    QString record;          // measure: the recording to write, none when empty
    bool reconnect = false;  // measure: wait for a lost unit instead of ending
    int count = 0;           // measure; 0 means until interrupted
    std::chrono::milliseconds interval = kDefaultMeasureInterval;
};

struct CommandLine {
    enum class Action { Run, ShowHelp, ShowVersion, Fail };
    Action action = Action::Fail;
    CliOptions options;
    QString text;  // the help text, the version line, or what is wrong with the command line
};

// Whether the command line asks for a PDF page, which takes a widget application; read from the raw
// arguments, before any application exists ("--pdf" is plain ASCII on every system).
bool asksForPdf(int argc, const char* const* argv);

// `arguments` as QCoreApplication::arguments() gives them, the program first.
CommandLine parseCommandLine(const QStringList& arguments);
