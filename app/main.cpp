#include <QCommandLineParser>
#include <QIcon>
#include <QThread>
#include <exception>
#include <memory>

#include "configurator_application.h"
#include "demo_unit.h"
#include "fitted_window.h"
#include "form_font.h"
#include "quit_after_first_paint.h"
#include "recording_read_aside.h"
#include "review_window.h"
#include "unit1.h"

namespace {

struct StartOptions {
    FormOptions form;
    bool demo = false;
    // A recording to review instead of looking for the unit.
    QString view;
};

// The options and the parser that knows them: the recording to view is needed before the application is
// built, everything else after.
struct CommandLine {
    CommandLine() {
        parser.setApplicationDescription(
            QStringLiteral("Finds the monitoring unit on a serial port, reads and writes "
                           "its settings, calibrates it and runs its continuous test."));
        parser.addHelpOption();
        parser.addVersionOption();
        parser.addOption(port);
        parser.addOption(demo);
        parser.addOption(recordings);
        parser.addOption(view);
        // The desktop entry hands a file it was asked to open as the only argument.
        parser.addPositionalArgument(QStringLiteral("FILE"),
                                     QStringLiteral("A test recording to show, as with --view."),
                                     QStringLiteral("[FILE]"));
    }

    QString viewed() const {
        return parser.isSet(view) ? parser.value(view) : parser.positionalArguments().value(0);
    }

    QCommandLineParser parser;
    const QCommandLineOption port{QStringLiteral("port"),
                                  QStringLiteral("Scan only this serial port (repeatable, tried in order)."),
                                  QStringLiteral("NAME")};
    const QCommandLineOption demo{QStringLiteral("demo"),
                                  QStringLiteral("Start a simulated unit and use only it.")};
    const QCommandLineOption recordings{
        QStringLiteral("recordings"),
        QStringLiteral("Record each continuous test in DIR instead of the user's data folder."),
        QStringLiteral("DIR")};
    const QCommandLineOption view{QStringLiteral("view"),
                                  QStringLiteral("Show this test recording only; no port is opened."),
                                  QStringLiteral("FILE")};
};

StartOptions parseOptions(const ConfiguratorApplication& app) {
    CommandLine line;
    QCommandLineParser& parser = line.parser;
    parser.process(app);

    StartOptions options;
    options.demo = parser.isSet(line.demo);
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1 || (parser.isSet(line.view) && !files.isEmpty())) {
        parser.showHelp(2);
    }
    options.view = line.viewed();
    if (parser.isSet(line.port)) {
        options.form.ports = [ports = parser.values(line.port)] { return ports; };
    }
    options.form.recordingsFolder = parser.value(line.recordings);
    return options;
}

// A recording to view is read while Qt starts: the two take about as long. Nothing when the command line
// names none, or is no good: the application says why once it is built.
std::unique_ptr<zorvik::RecordingReadAside> readViewedAside(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    CommandLine line;
    if (!line.parser.parse(arguments) || line.viewed().isEmpty()) {
        return nullptr;
    }
    // Qt takes the first thread that asks for its thread object, here by a QObject, as its main thread: this
    // one must ask before the reading thread opens the file.
    QThread::currentThread();
    return std::make_unique<zorvik::RecordingReadAside>(line.viewed());
}

int run(ConfiguratorApplication& app, zorvik::RecordingReadAside* viewedAside) {
    StartOptions options = parseOptions(app);
    if (!options.view.isEmpty()) {
        registerFormFont();
        const bool readAlready = viewedAside && viewedAside->path() == options.view;
        return showRecording(options.view, nullptr, {}, readAlready ? viewedAside : nullptr) ? app.exec() : 1;
    }
    std::shared_ptr<void> demoUnit;
    if (options.demo) {
        demoUnit = startDemoUnit(options.form);
    }
    registerFormFont();
    FittedWindow window(new TForm1(options.form));
    window.show();
    return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
    const std::unique_ptr<zorvik::RecordingReadAside> viewedAside = readViewedAside(argc, argv);
    ConfiguratorApplication app(argc, argv);
    ConfiguratorApplication::setApplicationName(QStringLiteral("zorvik-configurator"));
    ConfiguratorApplication::setApplicationDisplayName(QStringLiteral("Конфигуратор Зорвик"));
    ConfiguratorApplication::setApplicationVersion(QStringLiteral(ZORVIK_VERSION));
    QIcon icon;
    for (int size : {16, 32, 48, 256}) {
        icon.addFile(QStringLiteral(":/icons/zorvik-configurator-%1.png").arg(size));
    }
    ConfiguratorApplication::setWindowIcon(icon);
    quitAfterFirstPaintWhenAsked(app);
    try {
        return run(app, viewedAside.get());
    } catch (const std::exception& error) {
        ConfiguratorApplication::showException(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        ConfiguratorApplication::showException(QString());
    }
    return 1;
}
