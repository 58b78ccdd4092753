// The dialogs seam of the editor's benchmarks: every question answered Yes, no window shown.
#pragma once

#include "uDialogs.h"

class TYesDialogs : public TDialogs {
  public:
    Answer Confirm(QWidget*, const QString&) override { return No; }
    bool AskWarning(QWidget*, const QString&) override { return true; }
    bool Ask(QWidget*, const QString&) override { return true; }
    void Error(QWidget*, const QString&) override {}
    void Warning(QWidget*, const QString&) override {}
    QString OpenFileName(QWidget*) override { return {}; }
    QString SaveFileName(QWidget*, const QString&, const QString&) override { return {}; }
    QString SaveBookName(QWidget*, const QString&) override { return {}; }
};
