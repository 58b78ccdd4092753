// The store the editor remembers things in between runs, and the names it is kept under.
#pragma once

#include <memory>

class QSettings;

// The name of the program's file, its desktop entry and its icon.
inline constexpr char kProgramName[] = "yart-editor";
// The folder of the program's settings.
inline constexpr char kOrganization[] = "yart";

// What the program remembers between runs: ~/.config/yart/yart-editor.conf (or under
// $XDG_CONFIG_HOME).
std::unique_ptr<QSettings> UserSettings();

// The store the windows remember things in (recent files, window places). None until the program
// or a test gives one: windows built without it remember nothing and read nothing of the user's.
// It is given before the windows are built and kept while they live.
QSettings* EditorSettings();
void SetEditorSettings(std::unique_ptr<QSettings> settings);
