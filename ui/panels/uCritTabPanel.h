// The kind box of the critical tables: the 20 rows of a critical-hit table or of the one
// critical-fault table with their descriptions, and the flags of the current row, written into
// the table at every click.
#pragma once

#include <array>
#include <cstdint>

#include "uKindPanel.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QTableWidget;
class TCritFaultTable;
class TCritTable;
struct TCritHitEvent;

class TCritTabPanel : public TKindPanel {
    Q_OBJECT
  public:
    explicit TCritTabPanel(QWidget* parent = nullptr);

    void ShowElement(const TAtom& element) override;
    void ShowAgain(const TAtom& element) override;
    // A table's own fields are all common ones; the rows are written at every edit.
    void StoreElement(TAtom& element) override;

  private:
    // The shown table while it still belongs to the current rule set, else nothing.
    const TCritTable* HitTable() const;
    const TCritFaultTable* FaultTable() const;
    // The current row of the grid, 0..19 (row 1 when the grid has none).
    int CurrentRow() const;
    void ceCritEventsClick();
    void StoreCritRow();
    void RefreshRow(int row);
    void ShowAttrChoice(bool visible);

    QTableWidget* ceCritEvents;
    QGroupBox* pCritHit;
    QGroupBox* pCritFault;
    std::array<QCheckBox*, 10> ceCh{};
    std::array<QCheckBox*, 7> ceCf{};
    QLabel* lbCritAttr;
    QComboBox* ceCritAttr;

    const TAtom* table_ = nullptr;
    int32_t tableCode_ = 0;
    bool fault_ = false;
};
