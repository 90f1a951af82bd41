// The executable's entry: set up Qt and the layer, find out whether another
// instance runs, and hand over to the program's WinMain.
#include <string>

#include "win16/app.h"
#include "win16/codec.h"
#include "win16/win16.h"

int main(int argc, char** argv)
{
    win16::InitApplication(&argc, argv);
    HINSTANCE previous = win16::DetectPreviousInstance();
    // The program reads no options, but WinMain still gets its command line.
    std::string utf8;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            utf8 += ' ';
        utf8 += argv[i];
    }
    std::string commandLine;
    win16::Utf8ToCp932(utf8, commandLine);
    return WinMain(win16::kInstance, previous, commandLine.data(), SW_SHOWNORMAL);
}
