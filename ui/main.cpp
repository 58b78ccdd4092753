// The editor's program: the application, its command line, its windows in their order, the event
// loop.
#include <QApplication>
#include <QCommandLineParser>
#include <QSettings>

#include "uApplication.h"
#include "uDesktop.h"
#include "uMainForm.h"
#include "uRecovery.h"
#include "uWindows.h"

namespace {

// --help and --version print their text and end the program; they need a terminal, not a display.
int AnswerInText(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    SetUpApplication(app);
    QCommandLineParser parser;
    DeclareCommandLine(parser);
    parser.process(app);
    return 0;
}

// Hooks of the crash tests, which run the program itself: YART_AUTOSAVE_MS shortens the pauses of
// the recovery writer, YART_TEST_SET_NAME renames the set in one step as a user would.
void ApplyTestHooks(TRuleEditForm& form) {
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("YART_AUTOSAVE_MS", &ok);
    if (auto* recovery = form.findChild<TRecovery*>(); recovery && ok && ms > 0)
        recovery->SetIntervals(ms, ms);
    if (qEnvironmentVariableIsSet("YART_TEST_SET_NAME")) {
        TRuleChange step(form.Document(), QStringLiteral("имя набора"));
        step.General().Name = W(qEnvironmentVariable("YART_TEST_SET_NAME").toStdString());
        step.Commit();
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (AsksForTextOnly(argc, argv)) return AnswerInText(argc, argv);

    PrepareScreenScaling();
    QApplication app(argc, argv);
    SetUpApplication(app);
    QCommandLineParser parser;
    DeclareCommandLine(parser);
    parser.process(app);  // an unknown option is reported and ends the program
    const QStringList files = parser.positionalArguments();

    SetEditorSettings(UserSettings());
    SetRecoveryFolder(DefaultRecoveryFolder());
    int result = 0;
    {
        const auto mainForm = StartEditor(files.value(0));
        ApplyTestHooks(*mainForm);
        // Every further file opens in a window of its own.
        for (qsizetype i = 1; i < files.size(); ++i)
            TWindows::OpenInNewWindow(files[i]);
        result = QApplication::exec();
    }
    SetEditorSettings(nullptr);  // written out while the application still exists
    return result;
}
