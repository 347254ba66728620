#ifndef DUMP_SHELL_H
#define DUMP_SHELL_H

#include "app/framework/Test.h"

/// A world rebuilt from pasted world-dump text: two slider bars in a closed box, no gravity.
class DumpShell : public Test
{
public:
    DumpShell();

    static Test* Create() { return new DumpShell; }
};

#endif
