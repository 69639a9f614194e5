#pragma once
// Libraries of optional formats and back ends (libpq for server archives, the Jet reader
// libmdb), loaded the first time one of their functions is called, so that the programs
// start without them. We define those functions ourselves (archive/pqloader.cpp,
// app/mdbondemand.cpp): each forwards to the real one, found in the library by name. The
// executables are linked with --as-needed, so the library is not loaded at start.
#include <QString>

namespace OnDemand {
// The address of function name in the library with the file name soname (loaded on the
// first call, kept loaded). Error 53 naming the library and the reason when the library
// or the function cannot be found.
void* Function(const char* soname, const char* what, const char* name);
} // namespace OnDemand

// Defines function NAME of a library, which forwards to the library's own. The first
// call loads the library; every later call goes straight to the function.
#define FILOMAT_ON_DEMAND(SONAME, WHAT, RET, NAME, PARAMS, ARGS)                         \
    extern "C" RET NAME PARAMS {                                                          \
        static const auto real = reinterpret_cast<decltype(&::NAME)>(                     \
            OnDemand::Function(SONAME, WHAT, #NAME));                                     \
        return real ARGS;                                                                 \
    }
