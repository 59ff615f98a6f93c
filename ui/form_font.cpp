#include "form_font.h"

#include <QFile>
#include <QFontDatabase>
#include <QString>

namespace {

constexpr const char* kFormFontFamily = "Tahoma";
constexpr const char* kFormFontFiles[] = {
    "/usr/share/wine/fonts/tahoma.ttf",
    "/usr/share/wine/fonts/tahomabd.ttf",
};

}  // namespace

bool registerFormFont() {
    // Registering a file twice would list the family twice; once per process is enough.
    static const bool available = [] {
        for (const char* file : kFormFontFiles) {
            if (QFile::exists(QString::fromLatin1(file))) {
                QFontDatabase::addApplicationFont(QString::fromLatin1(file));
            }
        }
        return QFontDatabase::families().contains(QString::fromLatin1(kFormFontFamily));
    }();
    return available;
}
