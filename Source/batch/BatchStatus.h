// How batch work reports a status: on standard error, where the window shows a box.
#pragma once

#include "Status.h"

// Prints the status's message, if any, on standard error as "HalcosaRendering: TEXT" (where the
// window shows it in a box); whether the status is ok.
bool PrintStatus(const Status& status);
