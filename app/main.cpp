#include <QCommandLineParser>
#include <QIcon>
#include <exception>
#include <memory>

#include "configurator_application.h"
#include "demo_unit.h"
#include "form_font.h"
#include "quit_after_first_paint.h"
#include "review_window.h"
#include "unit1.h"

namespace {

struct StartOptions {
    FormOptions form;
    bool demo = false;
    // A recording to review instead of looking for the unit.
    QString view;
};

StartOptions parseOptions(const ConfiguratorApplication& app) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Finds the monitoring unit on a serial port, reads and writes "
                       "its settings, calibrates it and runs its continuous test."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption port(QStringLiteral("port"),
                                  QStringLiteral("Scan only this serial port (repeatable, tried in order)."),
                                  QStringLiteral("NAME"));
    const QCommandLineOption demo(QStringLiteral("demo"),
                                  QStringLiteral("Start a simulated unit and use only it."));
    const QCommandLineOption recordings(
        QStringLiteral("recordings"),
        QStringLiteral("Record each continuous test in DIR instead of the user's data folder."),
        QStringLiteral("DIR"));
    const QCommandLineOption view(QStringLiteral("view"),
                                  QStringLiteral("Show this test recording only; no port is opened."),
                                  QStringLiteral("FILE"));
    parser.addOption(port);
    parser.addOption(demo);
    parser.addOption(recordings);
    parser.addOption(view);
    // The desktop entry hands a file it was asked to open as the only argument.
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("A test recording to show, as with --view."),
                                 QStringLiteral("[FILE]"));
    parser.process(app);

    StartOptions options;
    options.demo = parser.isSet(demo);
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1 || (parser.isSet(view) && !files.isEmpty())) {
        parser.showHelp(2);
    }
    options.view = parser.isSet(view) ? parser.value(view) : files.value(0);
    if (parser.isSet(port)) {
        options.form.ports = [ports = parser.values(port)] { return ports; };
    }
    options.form.recordingsFolder = parser.value(recordings);
    return options;
}

int run(ConfiguratorApplication& app) {
    StartOptions options = parseOptions(app);
    if (!options.view.isEmpty()) {
        registerFormFont();
        return showRecording(options.view) ? app.exec() : 1;
    }
    std::shared_ptr<void> demoUnit;
    if (options.demo) {
        demoUnit = startDemoUnit(options.form);
    }
    registerFormFont();
    TForm1 form(options.form);
    form.show();
    return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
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
        return run(app);
    } catch (const std::exception& error) {
        ConfiguratorApplication::showException(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        ConfiguratorApplication::showException(QString());
    }
    return 1;
}
