#pragma once

#include <QFile>

namespace zorvik {

// Whether the open `file` is still reached by its name: false once it was deleted, its folder deleted or
// moved away, or another file took its name. Writing on regardless would fill a file nobody can find.
bool stillHasItsName(const QFile& file);

}  // namespace zorvik
