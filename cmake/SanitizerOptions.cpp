// The sanitizers' settings, built into every sanitized executable so that a
// test run by hand, and every program a test starts, reports the same way;
// ASAN_OPTIONS and UBSAN_OPTIONS in the environment still override them.
//
// Stop at the first report. LeakSanitizer is no use here: its tracer itself
// crashes at exit in a process hosting the embedded Firebird engine's
// threads, and the program under Xvfb reports a leak inside libdbus. Our
// ownership is still checked by ASan's use-after-free and double-free checks.
extern "C" const char* __asan_default_options()
{
    return "halt_on_error=1:abort_on_error=1:detect_leaks=0";
}

extern "C" const char* __ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1";
}
