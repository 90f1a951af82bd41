// Test support for the common dialogs (open-file and colour): answering the
// real dialogs while they are open.
#pragma once
