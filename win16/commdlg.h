// The common dialogs: opening a file and choosing a colour.
#pragma once

#include "win16/types.h"
