/*
 * Catches what a handler throws while Qt dispatches an event, shows its text in a modal box and
 * reports the event as not handled.
 */
#include "configurator_application.h"

#include <QMessageBox>
#include <exception>

ConfiguratorApplication::ConfiguratorApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool ConfiguratorApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        showException(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        // A foreign exception type offers no text to show.
        showException(QString());
    }
    return false;
}

void ConfiguratorApplication::showException(const QString& message) {
    QMessageBox::critical(activeWindow(), applicationDisplayName(), message);
}
