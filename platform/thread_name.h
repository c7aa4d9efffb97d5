#pragma once
// Names the calling thread as tools show it (top -H, a debugger, the
// listening tests' watch of the sound path); at most 15 characters.
#include <pthread.h>

inline void NameThisThread(const char* name) { ::pthread_setname_np(::pthread_self(), name); }
