/*
 * Defines the global `ui` and `onlineView` records, both default-initialised.
 */
#include "ui/online_view.h"
#include "ui/ui_state.h"

UiState ui;
OnlineView onlineView;
