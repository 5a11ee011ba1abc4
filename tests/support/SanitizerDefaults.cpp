// Sanitizer settings built into every test program, so that they hold however the test is
// started (CTest, by hand, under a debugger).

extern "C" {

// One-time allocations inside system libraries that live until the process ends, and libcups's
// PPD cache, which loses a few option strings every time Qt's printing asks for a printer's PPD.
const char* __lsan_default_suppressions()
{
    return "leak:libQt6\n"
           "leak:_ppdCacheCreateWithPPD\n"
           "leak:libfontconfig\n"
           "leak:libdbus\n"
           "leak:libglib\n";
}

const char* __ubsan_default_options()
{
    return "print_stacktrace=1";
}

} // extern "C"
