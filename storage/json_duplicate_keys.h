#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace zorvik {

// Qt's JSON objects keep the last of two equal keys, so a file saying `"intervalMinutes": 99999` and
// then `"intervalMinutes": 5` would be read as if the first were not there. This scans the text itself.
// Returns where the first key given twice in its object sits ("intervalMinutes", "lines[1].range"), keys
// compared after their escapes are decoded. Meant for text QJsonDocument accepted; on any other bytes it
// stops early and never reads past the end.
std::optional<QString> firstDuplicateKey(const QByteArray& json);

}  // namespace zorvik
