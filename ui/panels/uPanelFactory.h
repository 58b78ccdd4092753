// Creates the kind boxes of the element panel, ceAdvBox0 to ceAdvBox12.
#pragma once

class QWidget;
class TKindPanel;

// The kind box number adv (0..12) with the object name ceAdvBox<adv>; the caller owns it through
// the parent.
TKindPanel* CreateKindPanel(int adv, QWidget* parent);
