// Runs the window's continuous test headless against PORT, recording into DIR, and prints what each tick
// showed as soon as the tick is over: `form_ticker PORT DIR` prints "SAMPLE L1 L2 L3 L4" lines until it
// is killed. A test kills it mid-run and compares the lines with the recording.
#include <QApplication>
#include <QCheckBox>
#include <QSpinBox>
#include <QThread>
#include <cstdio>

#include "unit1.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() != 3) {
        std::fputs("usage: form_ticker PORT DIR\n", stderr);
        return 2;
    }
    FormOptions options;
    options.ports = [port = arguments[1]] { return QStringList{port}; };
    options.recordingsFolder = arguments[2];
    options.backupsFolder = arguments[2];
    TForm1 form(options);
    form.FormCreate();
    form.findChild<QCheckBox*>(QStringLiteral("CheckBox1"))->setChecked(true);
    for (int sample = 1;; ++sample) {
        form.Timer3Timer();
        std::printf("%d", sample);
        for (const char* field : {"SpinEdit19", "SpinEdit20", "SpinEdit21", "SpinEdit22"}) {
            std::printf(" %d", form.findChild<QSpinBox*>(QString::fromLatin1(field))->value());
        }
        std::printf("\n");
        std::fflush(stdout);
    }
}
