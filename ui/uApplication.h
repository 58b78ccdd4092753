// What the editor's program sets up before its first window: its names, the Russian texts of the
// toolkit, its command line and the store of what it remembers between runs.
#pragma once

#include <QString>
#include <memory>

class QCommandLineParser;
class QCoreApplication;
class QSettings;

// The name of the program's file, its desktop entry and its icon.
inline constexpr char kProgramName[] = "yart-editor";

// Names the program and its version and makes the toolkit speak Russian: the Russian locale and,
// where they are installed, the toolkit's Russian translations (file dialogs, standard buttons,
// the overwrite question, the command line's help). Windows show their captions exactly: the
// program's title is the desktop entry's name, not appended to every window title.
void SetUpApplication(QCoreApplication& app);

// To be called before the application is made: a screen of a resolution between the whole
// multiples of 96 dots per inch (120, 144) is not magnified by the toolkit; the window lays itself
// out for that resolution, with its fonts at the screen's size. Whole multiples (192) still
// magnify everything.
void PrepareScreenScaling();

// The editor's command line: --help, --version and one optional rule-set file; or --merge BASE
// OURS THEIRS -o OUT, or --diff OLD NEW.
void DeclareCommandLine(QCommandLineParser& parser);

// True when the command line asks only for a text (help or version), which needs no display.
bool AsksForTextOnly(int argc, const char* const* argv);

// What the program remembers between runs: ~/.config/yart/yart-editor.conf (or under
// $XDG_CONFIG_HOME).
std::unique_ptr<QSettings> UserSettings();

// The store the windows remember things in (recent files, window places). None until the program
// or a test gives one: windows built without it remember nothing and read nothing of the user's.
// It is given before the windows are built and kept while they live.
QSettings* EditorSettings();
void SetEditorSettings(std::unique_ptr<QSettings> settings);
