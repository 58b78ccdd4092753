// The class panel: the class feature and the skill groups the class permits.
#pragma once

#include "uRacePanel.h"

class TClassPanel : public TAllowancePanel {
    Q_OBJECT
  public:
    explicit TClassPanel(QWidget* parent = nullptr);

    void ShowElement(const TAtom& element) override;
    void StoreElement(TAtom& element) override;
};
