/*
 * Hands the desktop entry's name and the window icon to Qt's application-wide settings.
 */
#include "Identity.h"

#include <QDir>
#include <QGuiApplication>
#include <QIcon>

#include "QtBridge.h"

void SetDesktopEntry(const std::string& Name) { QGuiApplication::setDesktopFileName(ToQ(Name)); }

void SetProgramIcon(const std::string& Name)
{
    QIcon icon;
    const QDir sizes(QStringLiteral(":/icons/hicolor"));
    for (const QString& size : sizes.entryList(QDir::Dirs))
        icon.addFile(sizes.filePath(size + "/apps/" + ToQ(Name) + ".png"));
    // An icon that found no picture in any size leaves the current one in place.
    if (!icon.availableSizes().isEmpty())
        QGuiApplication::setWindowIcon(icon);
}
