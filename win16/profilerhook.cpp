// SPDX-License-Identifier: MIT

// Every shared library's start-up code calls __gmon_start__, the profiler's
// start, when the process defines it, and so refers to it weakly; only an
// executable built for gprof defines it.  The dynamic loader looks the name
// up for each of the seventy libraries of a start, and each time it passes
// every one of them to find nothing: 4,600 of a start's 112,000 symbol
// probes.  Defined here, the look-up ends at the first object searched, the
// executable, and the libraries' start-up code calls a function that does
// nothing, as not calling one did.  It is weak, so that a build for gprof
// still links the profiler's own.
extern "C" __attribute__((weak, visibility("default"))) void __gmon_start__() { }
