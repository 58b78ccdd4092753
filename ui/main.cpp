// The editor's program: the application, its command line, its windows in their order, the event
// loop.
#include <QApplication>
#include <QCommandLineParser>
#include <QSettings>
#include <QTimer>
#include <cstdio>
#include <optional>

#include "uApplication.h"
#include "uCompareView.h"
#include "uDesktop.h"
#include "uMainForm.h"
#include "uMergeView.h"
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

// The hook of the git test, which runs the editor as git's merge tool: YART_TEST_MERGE holds the
// choices a user would make, "theirs:1 ours:2" (conflicts counted from 1), then the set is saved.
void ApplyMergeTestHook(TRuleEditForm& form) {
    auto* mode = form.findChild<TMergeMode*>();
    const QString script = qEnvironmentVariable("YART_TEST_MERGE");
    if (!mode || script.isEmpty()) return;
    QTimer::singleShot(0, &form, [&form, mode, script] {
        for (const QString& choice : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const int conflict = choice.section(QLatin1Char(':'), 1).toInt() - 1;
            if (choice.startsWith(QLatin1String("theirs:")))
                mode->Session().TakeTheirs(conflict);
            else if (choice.startsWith(QLatin1String("ours:")))
                mode->Session().TakeOurs(conflict);
        }
        form.sbSaveClick();
    });
}

// The editor as git's merge or diff tool; nothing when the command line asks for neither.
std::optional<int> RunTool(const QCommandLineParser& parser) {
    const QStringList files = parser.positionalArguments();
    if (parser.isSet(QStringLiteral("merge"))) {
        if (files.size() != 3 || parser.value(QStringLiteral("output")).isEmpty()) {
            std::fputs("yart-editor: --merge БАЗА НАШЕ ИХ -o ФАЙЛ\n", stderr);
            return 2;
        }
        const auto form =
            StartMergeEditor(files[0], files[1], files[2], parser.value(QStringLiteral("output")));
        if (!form) return 2;
        ApplyMergeTestHook(*form);
        QApplication::exec();
        return form->findChild<TMergeMode*>()->ExitCode();
    }
    if (parser.isSet(QStringLiteral("diff"))) {
        if (files.size() != 2) {
            std::fputs("yart-editor: --diff СТАРЫЙ НОВЫЙ\n", stderr);
            return 2;
        }
        const auto form = StartDiffEditor(files[0], files[1]);
        if (!form) return 2;
        return QApplication::exec();
    }
    return std::nullopt;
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
    SetEditorSettings(UserSettings());
    if (const std::optional<int> tool = RunTool(parser)) {
        SetEditorSettings(nullptr);
        return *tool;
    }
    const QStringList files = parser.positionalArguments();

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
