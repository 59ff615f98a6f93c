#pragma once

#include <QString>
#include <functional>

class QIODevice;

// Writes the file whole or not at all, so a failed save never leaves half a file behind. False with
// `error` set when it could not.
bool writeWholeFile(const QString& name, const std::function<bool(QIODevice&)>& write, QString& error);
