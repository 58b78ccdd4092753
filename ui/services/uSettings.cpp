/*
 * Holds the one settings store shared by its users, null until one is set, and builds the per-user
 * store.
 */
#include "uSettings.h"

#include <QSettings>

namespace {

std::unique_ptr<QSettings>& CurrentSettings() {
    static std::unique_ptr<QSettings> settings;
    return settings;
}

}  // namespace

std::unique_ptr<QSettings> UserSettings() {
    return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                       QString::fromLatin1(kOrganization),
                                       QString::fromLatin1(kProgramName));
}

QSettings* EditorSettings() {
    return CurrentSettings().get();
}

void SetEditorSettings(std::unique_ptr<QSettings> settings) {
    // The store held before is destroyed, so pointers got earlier from EditorSettings() end here.
    CurrentSettings() = std::move(settings);
}
