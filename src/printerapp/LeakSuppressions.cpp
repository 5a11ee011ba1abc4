// Built into the sanitizer build only: PAPPL and libcups keep a few strings until the process
// ends (the footer, the command line's options), which the leak checker would report at every exit.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libpappl\n"
           "leak:libcups\n";
}

// Used suppressions are not listed at each exit: the programs that start this one read its output.
extern "C" const char* __lsan_default_options()
{
    return "print_suppressions=0";
}
