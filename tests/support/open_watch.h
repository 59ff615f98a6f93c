#pragma once

#include <QString>

// Counts how often a device file is opened, by anybody, from now on (inotify).
class OpenWatch {
public:
    explicit OpenWatch(const QString& path);
    ~OpenWatch();
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    int opens();

private:
    int m_fd = -1;
    int m_opens = 0;
};
