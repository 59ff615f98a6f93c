/*
 * Counts opens from the inotify events queued since the watch was set, keeping a running total
 * across calls.
 */
#include "open_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <stdexcept>

OpenWatch::OpenWatch(const QString& path) {
    m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0 || inotify_add_watch(m_fd, path.toLocal8Bit().constData(), IN_OPEN) < 0) {
        throw std::runtime_error("cannot watch " + path.toStdString());
    }
}

OpenWatch::~OpenWatch() { ::close(m_fd); }

int OpenWatch::opens() {
    alignas(inotify_event) char buffer[4096];
    ssize_t got = 0;
    // The descriptor is non-blocking, so the loop ends once the queue is empty.
    while ((got = ::read(m_fd, buffer, sizeof buffer)) > 0) {
        for (char* at = buffer; at < buffer + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            if (event->mask & IN_OPEN) {
                ++m_opens;
            }
            // A name of `len` bytes may follow the header; skipping the header alone would then
            // misread it as an event.
            at += sizeof(inotify_event) + event->len;
        }
    }
    return m_opens;
}
