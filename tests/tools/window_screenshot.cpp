// Saves a picture of the window as an operator sees it after a read from the simulated unit and, with
// --ticks N, after N test ticks, the middle M of them failing their checksum with --failed M:
// `window_screenshot OUT.png [--ticks N [--failed M]] [--load FILE]`, --load as Ctrl+O loading that settings
// file; with --review FILE, the review window showing that recording instead.
#include <QApplication>
#include <QCheckBox>
#include <QCommandLineParser>
#include <QPixmap>

#include "form_font.h"
#include "frame_bytes.h"
#include "protocol.h"
#include "review_window.h"
#include "unit1.h"
#include "unit_simulator.h"

// Exits with 0 once the picture is saved, 1 when the recording, the simulated unit or the saving
// fails, and 2 for a wrong number of output names.
int main(int argc, char** argv) {
    // Must come before QApplication is constructed, which picks its platform plugin then. A
    // platform already set in the environment is kept.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("output"), QStringLiteral("PNG file to write"));
    const QCommandLineOption ticks(QStringLiteral("ticks"), QStringLiteral("Test ticks to run first"),
                                   QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption review(QStringLiteral("review"), QStringLiteral("Recording to show"),
                                    QStringLiteral("FILE"));
    const QCommandLineOption failed(QStringLiteral("failed"),
                                    QStringLiteral("Test ticks in the middle whose frame fails its checksum"),
                                    QStringLiteral("M"), QStringLiteral("0"));
    const QCommandLineOption load(QStringLiteral("load"), QStringLiteral("Settings file to load, as Ctrl+O"),
                                  QStringLiteral("FILE"));
    parser.addOption(ticks);
    parser.addOption(load);
    parser.addOption(failed);
    parser.addOption(review);
    parser.process(app);
    if (parser.positionalArguments().size() != 1) {
        // showHelp() ends the process, so the code below can rely on exactly one output name.
        parser.showHelp(2);
    }
    // A review returns from this branch before any unit is started, so --ticks, --failed and
    // --load have no effect with it.
    if (parser.isSet(review)) {
        registerFormFont();
        ReviewWindow::Opened opened = ReviewWindow::open(parser.value(review));
        if (!opened.window) {
            qCritical() << opened.error;
            return 1;
        }
        opened.window->show();
        QApplication::processEvents();
        return opened.window->grab().save(parser.positionalArguments().first()) ? 0 : 1;
    }

    // Declared before the form and so destroyed after it: the ports callback holds a reference to
    // this unit.
    zorvik::sim::UnitSimulator unit;
    if (!unit.start()) {
        qCritical() << "no simulated unit:" << unit.errorString();
        return 1;
    }
    registerFormFont();
    FormOptions options;
    options.ports = [&unit] { return QStringList{unit.portName()}; };
    // Answers the form's request for a file with the --load value, so no dialog has to be
    // operated.
    options.chooseFile = [&parser, &load](QWidget*, const FileRequest&) { return parser.value(load); };
    TForm1 form(options);
    form.FormCreate();
    form.show();
    // toInt() gives 0 for text that is not a number, which then counts as no ticks.
    const int tickCount = parser.value(ticks).toInt();
    const int failedCount = parser.value(failed).toInt();
    // Centres the failures: 10 ticks with 4 failed start at (10 - 4) / 2 = 3, so ticks 3 to 6
    // fail, counted from 0. With more failures than ticks the start is zero or negative and every
    // tick fails.
    const int firstFailed = (tickCount - failedCount) / 2;
    if (tickCount > 0) {
        form.findChild<QCheckBox*>(QStringLiteral("CheckBox1"))->setChecked(true);
        for (int i = 0; i < tickCount; ++i) {
            if (i >= firstFailed && i < firstFailed + failedCount) {
                // Scripted before the tick that is to receive it: the unit's current levels, with
                // a checksum that is off by one.
                unit.scriptReply(zorvik::CMD_MEASURE,
                                 zorvik::toBytes(zorvik::encodeMeasurementFrame(unit.levels(), 1)));
            }
            form.Timer3Timer();
        }
    }
    // Loaded after the ticks, so the picture shows the form as the loading leaves it.
    if (parser.isSet(load)) {
        form.loadSettingsFromFile();
    }
    // Lets pending layout and paint events run before the window is grabbed.
    QApplication::processEvents();
    return form.grab().save(parser.positionalArguments().first()) ? 0 : 1;
}
