// Opens the window headless on the given ports, lets its first scan run, and prints its log (Memo1),
// one line per line: `form_log PORT...`.
#include <QApplication>
#include <QPlainTextEdit>
#include <cstdio>

#include "unit1.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    FormOptions options;
    options.ports = [ports = QApplication::arguments().mid(1)] { return ports; };
    TForm1 form(options);
    form.FormCreate();
    const auto* memo = form.findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
    if (memo == nullptr) {
        std::fputs("form_log: the window has no Memo1\n", stderr);
        return 1;
    }
    std::printf("%s\n", memo->toPlainText().toUtf8().constData());
    return 0;
}
