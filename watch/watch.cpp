#include "watch/watch.h"

BOOL FileExists(LPCSTR path)
{
    OFSTRUCT info;
    return OpenFile(path, &info, OF_EXIST) != HFILE_ERROR ? TRUE : FALSE;
}
