# The sanitizers' settings for every run of the tests and of the fuzz
# targets: scripts/test.sh, scripts/break_listening.sh and scripts/fuzz.sh
# source this file. The tests that judge timing add a smaller
# AddressSanitizer quarantine of their own (tests/support/timing_asan_options.cpp
# says why); every other program keeps the default one, which catches a use
# after free longer after the free.
karv_scripts=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$karv_scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$karv_scripts/tsan.supp"
unset karv_scripts
