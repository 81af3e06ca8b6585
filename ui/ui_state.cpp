#include "ui/ui_state.h"

UiState ui;
