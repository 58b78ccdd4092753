// What the editor's program sets up before its first window: its names, the Russian texts of the
// toolkit and its command line (the store of what it remembers between runs is uSettings).
#pragma once

#include "uSettings.h"

class QCommandLineParser;
class QCoreApplication;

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

// The editor's command line: --help, --version and the rule-set files to open, each in its window;
// or --merge BASE OURS THEIRS -o OUT, or --diff OLD NEW.
void DeclareCommandLine(QCommandLineParser& parser);

// True when the command line asks only for a text (help or version), which needs no display.
bool AsksForTextOnly(int argc, const char* const* argv);
