#pragma once

#include <QApplication>

// Shows an exception that escapes an event handler in a message box and carries on, instead of
// letting it tear through Qt's event loop.
class ConfiguratorApplication : public QApplication {
public:
    ConfiguratorApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
    static void showException(const QString& message);
};
